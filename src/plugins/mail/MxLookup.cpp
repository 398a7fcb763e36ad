/*
 * Finds a domain's mail exchangers without blocking. An MX query runs first; its answers are
 * sorted and filtered, and when a name server is set, one A query per exchanger is sent to that
 * same server. finished() is emitted once for each start(), with the exchangers or an error.
 * timer_ bounds the whole run, from start() to the last answer. abandon() cancels any lookups
 * still running, and lookups are children of this object that are freed with deleteLater().
 */
#include "mail/MxLookup.h"

#include <QDnsLookup>
#include <algorithm>

MxLookup::MxLookup(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  // The default bound is 30 s until setTimeout() changes it.
  timer_.setInterval(30000);
  connect(&timer_, &QTimer::timeout, this, [this] {
    abandon();
    finish({}, QStringLiteral("no answer from the name server for %1").arg(domain_));
  });
}

void MxLookup::setNameserver(const QHostAddress& server) { nameserver_ = server; }

void MxLookup::setTimeout(int milliseconds) { timer_.setInterval(milliseconds); }

void MxLookup::start(const QString& domain) {
  abandon();
  domain_ = domain;
  // The earlier lookup was abandoned above, so its late answer cannot reach onMxFinished().
  mx_ = new QDnsLookup(QDnsLookup::MX, domain, nameserver_, this);
  connect(mx_, &QDnsLookup::finished, this, &MxLookup::onMxFinished);
  timer_.start();
  mx_->lookup();
}

void MxLookup::abandon() {
  timer_.stop();
  if (mx_) {
    // Disconnecting first keeps any finished signal from the aborted lookup away from this object.
    mx_->disconnect(this);
    mx_->abort();
    mx_->deleteLater();
  }
  for (QDnsLookup* l : std::as_const(addressLookups_)) {
    l->disconnect(this);
    l->abort();
    l->deleteLater();
  }
  addressLookups_.clear();
  exchangers_.clear();
}

void MxLookup::onMxFinished() {
  QDnsLookup* lookup = mx_;
  // mx_ is null once the lookup was abandoned or deleted, so a stray call does nothing.
  if (!lookup) return;
  lookup->deleteLater();
  mx_ = nullptr;
  if (lookup->error() != QDnsLookup::NoError) {
    timer_.stop();
    finish({}, QStringLiteral("mail exchanger lookup for %1 failed: %2").arg(domain_, lookup->errorString()));
    return;
  }
  QList<QDnsMailExchangeRecord> records = lookup->mailExchangeRecords();
  // The stable sort keeps the received order among equal preferences. Example: preferences 20, 10,
  // 10 become the two 10s in their original order, then 20.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.preference() < b.preference(); });
  for (const QDnsMailExchangeRecord& r : records) {
    QString host = r.exchange();
    while (host.endsWith(u'.')) host.chop(1);
    // An empty exchange ("null MX") means the domain takes no mail.
    if (!host.isEmpty()) exchangers_.append({host, QString()});
  }
  if (exchangers_.isEmpty()) {
    timer_.stop();
    finish({}, QStringLiteral("no mail exchanger for %1").arg(domain_));
    return;
  }
  // With no name server set, addresses stay empty and are left to the system resolver.
  if (nameserver_.isNull()) {
    timer_.stop();
    const QList<MailExchanger> found = exchangers_;
    exchangers_.clear();
    finish(found, QString());
    return;
  }
  // Lookups share their index with exchangers_. All of them are created before any starts, so
  // onAddressFinished() sees the full list from the first answer on.
  for (const MailExchanger& e : std::as_const(exchangers_)) {
    auto* a = new QDnsLookup(QDnsLookup::A, e.host, nameserver_, this);
    connect(a, &QDnsLookup::finished, this, &MxLookup::onAddressFinished);
    addressLookups_.append(a);
  }
  for (QDnsLookup* a : std::as_const(addressLookups_)) a->lookup();
}

void MxLookup::onAddressFinished() {
  // Each lookup calls in when it finishes; only the last one to finish goes on.
  for (QDnsLookup* l : std::as_const(addressLookups_))
    if (!l->isFinished()) return;
  timer_.stop();
  QList<MailExchanger> found = exchangers_;
  for (qsizetype i = 0; i < found.size(); ++i) {
    const auto records = addressLookups_[i]->hostAddressRecords();
    // The first A record is used; a lookup that failed or found nothing leaves the address empty.
    if (!records.isEmpty()) found[i].address = records.first().value().toString();
  }
  for (QDnsLookup* l : std::as_const(addressLookups_)) l->deleteLater();
  addressLookups_.clear();
  exchangers_.clear();
  finish(found, QString());
}

void MxLookup::finish(const QList<MailExchanger>& exchangers, const QString& error) {
  emit finished(exchangers, error);
}
