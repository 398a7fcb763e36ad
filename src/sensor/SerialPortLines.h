#pragma once

#include <QSerialPort>
#include <QString>
#include <memory>
#include <optional>

#include "sensor/ModemLines.h"

// The modem-control lines of a real serial port. QSerialPort opens, locks and
// closes the port; on Linux the lines are switched with one ioctl each on its
// native handle, since QSerialPort reads the line status before every write.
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
  QSerialPort serial_;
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
