#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// Saving the chart picture as a BMP file in the Charts folder.
namespace chart {

// "Cellar_04-12-2026_121048.bmp": the trimmed label (or "OstrelaChart" when it
// is empty) and the general date and time with blanks as "_", no ":" or ".",
// and "/" as "-".
QString chartFileName(const QString& label, const QDateTime& now);

// Why the picture could not be written to `fileName` in `chartsDir`, or an
// empty text when it was. A name that is not a plain file name of that folder
// is refused; nothing is left under the final name after a failure.
QString saveChartPicture(const QImage& picture, const QString& chartsDir, const QString& fileName);

}  // namespace chart
