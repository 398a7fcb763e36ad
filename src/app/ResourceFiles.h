#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <cstdint>

// Start-up helpers that move embedded resources into files.

// Writes custom resource `DataName` byte for byte to `FileString` unless a
// file of that name already exists (which then stays as it is).
void writeResourceFile(const QString& DataName, const QString& FileString);

// Writes resource `number` of `type` to `fileName`; 0 on success, else an
// error number.
int32_t saveResourceToFile(int16_t number, const QString& type, const QString& fileName);

// Writes the resource to `fileName` (a new temporary file when empty), loads
// it as a picture and deletes the file again. A null pixmap on failure.
QPixmap loadResourcePicture(int16_t number, const QString& type, const QString& fileName = QString());

// Starts loadResourcePicture's work for these resources on the start helper,
// so that decoding overlaps the rest of start-up; the next loadResourcePicture of
// one of them without a file name takes the result. Callable before the
// application object exists.
void prefetchResourcePictures(const QList<int16_t>& numbers, const QString& type);

// A temporary file name in `directory` ("" for the system's temporary
// folder). With `unique` 0 the file is created so that the name stays unique.
bool makeTempFileName(const QString& directory, const QString& prefix, int16_t unique, QString& result);

// The part of `text` before its first NUL character.
QString StripAtNull(const QString& text);

// Where a custom resource lives in the embedded resources.
QString customResourcePath(const QString& name);
