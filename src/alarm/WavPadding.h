#pragma once

#include <QByteArray>

// The same RIFF/WAVE sound followed by `milliseconds` of silence; empty when
// the bytes are not a PCM wave file this can extend.
QByteArray withTrailingSilence(const QByteArray& wav, int milliseconds);
