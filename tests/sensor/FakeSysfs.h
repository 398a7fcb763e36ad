/*
 * Builds a throwaway sysfs tree inside a temporary folder that is deleted along with the object.
 * Every helper goes through write, which creates any missing parent folders and replaces a file's
 * contents. The hwmon, hwmonTemp and oneWire helpers place files at the relative paths the code
 * under test looks for, and w1Slave produces the text of a w1_slave file.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// A sysfs tree in a temporary folder, for OSTRELA_SYSFS_ROOT or SourceOptions.
struct FakeSysfs {
  QTemporaryDir dir;

  QString root() const { return dir.path(); }
  QString path(const QString& relative) const { return dir.filePath(relative); }

  void write(const QString& relative, const QByteArray& content) const {
    const QString file = path(relative);
    // mkpath creates every missing parent folder, so deeply nested files can be written in one
    // call.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(content);
  }
  void remove(const QString& relative) const { QFile::remove(path(relative)); }

  // class/hwmon/hwmonN with its name file; returns the folder, relative.
  QString hwmon(int n, const QByteArray& name) const {
    const QString folder = QStringLiteral("class/hwmon/hwmon%1").arg(n);
    write(folder + QStringLiteral("/name"), name + '\n');
    return folder;
  }
  void hwmonTemp(int n, int k, const QByteArray& milli, const QByteArray& label = {}) const {
    const QString folder = QStringLiteral("class/hwmon/hwmon%1/").arg(n);
    // The input value is written exactly as given, with no newline added; only the label gets one.
    write(folder + QStringLiteral("temp%1_input").arg(k), milli);
    if (!label.isEmpty()) write(folder + QStringLiteral("temp%1_label").arg(k), label + '\n');
  }

  // The two lines of a w1_therm device's w1_slave file.
  static QByteArray w1Slave(long milli, bool crcOk = true) {
    // The hex bytes are fixed; only the crc word and the t= value change, so a bad-CRC case keeps
    // a valid temperature line.
    const QByteArray bytes = "72 01 4b 46 7f ff 0e 10 57";
    return bytes + " : crc=57 " + (crcOk ? "YES" : "NO") + '\n' + bytes + " t=" + QByteArray::number(milli) +
           '\n';
  }
  void oneWire(const QString& id, const QByteArray& w1SlaveText) const {
    write(QStringLiteral("bus/w1/devices/%1/w1_slave").arg(id), w1SlaveText);
  }
};
