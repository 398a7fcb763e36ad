#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Every picture the program carries is a PNG. Naming the format keeps Qt
// from probing the file with each image-format plugin it has, which would
// load them all at start.
QPixmap resourcePixmap(const QString& path);
QIcon resourceIcon(const QString& path);
