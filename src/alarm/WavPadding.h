#pragma once

#include <QByteArray>

// The same RIFF/WAVE sound followed by `milliseconds` of silence; empty when
// the bytes are not a PCM wave file this can extend: a format whose fields
// disagree, or one that would need more than a few hundred KB of silence.
QByteArray withTrailingSilence(const QByteArray& wav, int milliseconds);
