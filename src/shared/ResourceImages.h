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
QIcon resourceIcon(const QString& path);
