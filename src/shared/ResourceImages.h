#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// Every picture the program carries is a PNG. Naming the format keeps Qt
// from probing the file with each image-format plugin it has, which would
// load them all at start.
QPixmap resourcePixmap(const QString& path);
// The same as an image, which any thread may read.
QImage resourceImage(const QString& path);
// Every scale the picture is drawn at, for Qt to choose from.
QIcon resourceIcon(const QString& path);

// The picture drawn for screens of `ratio` device pixels to the pixel: the
// "@2x" or "@3x" one beside `path` where the program carries it (the
// nearest at or above the ratio, else the largest), else `path` itself.
QString resourcePathForRatio(const QString& path, qreal ratio);
// That picture, its device pixel ratio set, so that it covers the same
// area as the plain one.
QPixmap resourcePixmap(const QString& path, qreal ratio);
// The device pixel ratio of the sharpest screen; 1 before the application
// object exists.
qreal screenPixelRatio();
