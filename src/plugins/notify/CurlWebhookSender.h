#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "notify/WebhookSender.h"

// Posts with libcurl, a worker thread per URL, so a receiver that stalls
// holds back only its own notices. Results arrive on the owner's thread.
class CurlWebhookSender final : public WebhookSender {
  Q_OBJECT
 public:
  explicit CurlWebhookSender(QObject* parent = nullptr);
  ~CurlWebhookSender() override;

  void send(const WebhookRequest& request) override;
  void finishPending(std::chrono::milliseconds bound) override;

  // Bounds of one attempt: connecting, and the whole exchange.
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  // Pauses between attempts are multiplied by this (tests shorten them).
  void setPauseScale(double scale);

 private:
  class Lane;
  void laneIdle();

  std::map<QString, std::unique_ptr<Lane>> lanes_;
  std::chrono::milliseconds connectTimeout_{5000};
  std::chrono::milliseconds totalTimeout_{10000};
  double pauseScale_ = 1.0;
  bool finishing_ = false;
  bool drainedSaid_ = false;
};
