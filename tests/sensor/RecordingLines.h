#pragma once

#include <QThread>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sensor/ModemLines.h"

// Records every port operation as a short token ("open", "close", "D1"/"D0"
// for DTR, "R1"/"R0" for RTS, "C" for a CTS read) and, when given another
// ModemLines, passes each operation on to it. Without one, CTS answers from
// a script and then from a constant level.
class RecordingLines final : public ModemLines {
 public:
  explicit RecordingLines(std::unique_ptr<ModemLines> inner = nullptr, int portNumber = 1)
      : inner_(std::move(inner)), portNumber_(portNumber) {}

  void open() override {
    record("open");
    if (inner_) inner_->open();
    open_ = true;
  }
  void close() override {
    record("close");
    if (inner_) inner_->close();
    open_ = false;
  }
  bool isOpen() const override { return inner_ ? inner_->isOpen() : open_; }
  void setDtr(bool high) override {
    record(high ? "D1" : "D0");
    if (inner_) inner_->setDtr(high);
  }
  void setRts(bool high) override {
    record(high ? "R1" : "R0");
    if (inner_) inner_->setRts(high);
  }
  bool cts() override {
    record("C");
    if (inner_) return inner_->cts();
    if (ctsScript.empty()) return ctsLevel;
    const bool level = ctsScript.front();
    ctsScript.pop_front();
    return level;
  }
  int portNumber() const override { return inner_ ? inner_->portNumber() : portNumber_; }

  std::string joined() const {
    std::string all;
    for (const std::string& op : ops) all += (all.empty() ? "" : " ") + op;
    return all;
  }
  void clear() { ops.clear(); }
  int count(const std::string& op) const {
    int n = 0;
    for (const std::string& o : ops) n += o == op ? 1 : 0;
    return n;
  }

  std::vector<std::string> ops;
  std::set<QThread*> threads;  // every thread that touched the port
  std::deque<bool> ctsScript;
  bool ctsLevel = false;
  ModemLines* inner() const { return inner_.get(); }

 private:
  void record(const char* op) {
    ops.emplace_back(op);
    threads.insert(QThread::currentThread());
  }

  std::unique_ptr<ModemLines> inner_;
  int portNumber_;
  bool open_ = false;
};
