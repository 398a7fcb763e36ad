#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "sensor/ModemLines.h"

#ifndef Q_OS_LINUX
#include <QSerialPort>
#endif

// The modem-control lines of a real serial port. On Linux the port is opened,
// locked and set raw directly and each line is one ioctl, so the program needs
// no serial-port library at all; elsewhere QSerialPort does the work.
class SerialPortLines final : public ModemLines {
 public:
  // Port n is the platform's n-th serial port; `deviceName` overrides the device used.
  explicit SerialPortLines(int portNumber, QString deviceName = {});
  ~SerialPortLines() override;

  // /dev/ttyS{n-1} on Linux, COMn on Windows; empty outside 1..3.
  static QString deviceNameFor(int portNumber);

  void open() override;
  void close() override;
  bool isOpen() const override;
  void setDtr(bool high) override;
  void setRts(bool high) override;
  bool cts() override;
  int portNumber() const override { return portNumber_; }

 private:
  void requireOpen() const;

  int portNumber_;
  QString deviceName_;
#ifdef Q_OS_LINUX
  int fd_ = -1;
  // The terminal settings from before the port was opened, put back on close.
  struct SavedSettings;
  std::unique_ptr<SavedSettings> saved_;
#else
  QSerialPort serial_;
#endif
};

// Passes a DTR or RTS write on only when it changes the line: the bus
// sequences often write a line to the level it already has, and every write
// that reaches the port is a system call. The level is forgotten on open,
// close and any failed write, so the next write always goes through.
class LineChangeFilter final : public ModemLines {
 public:
  explicit LineChangeFilter(std::unique_ptr<ModemLines> inner);

  void open() override;
  void close() override;
  bool isOpen() const override { return inner_->isOpen(); }
  void setDtr(bool high) override;
  void setRts(bool high) override;
  bool cts() override { return inner_->cts(); }
  int portNumber() const override { return inner_->portNumber(); }

 private:
  std::unique_ptr<ModemLines> inner_;
  std::optional<bool> dtr_;
  std::optional<bool> rts_;
};
