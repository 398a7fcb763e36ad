#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "mail/MailTransport.h"

// The complete Internet message (headers and body, CR LF line ends) for one
// e-mail. Pure: the date and the Message-ID domain come from the caller.
QByteArray composeMessage(const OutgoingMail& mail, const QDateTime& date, const QString& messageIdDomain);

// "Tue, 05 Mar 2024 14:07:09 +0100": English names whatever the locale.
QByteArray rfc5322Date(const QDateTime& date);

// A header value: plain when it is short printable ASCII, otherwise UTF-8
// encoded words folded onto continuation lines. nameLength is the length of
// "Name: " so the first line stays within the line limit.
QByteArray encodeHeaderText(const QString& text, int nameLength);

// Quoted-printable (RFC 2045) with CR LF pairs as hard line breaks. The
// result ends with a soft line break, so decoding gives back exactly the
// input even when it has no final line break.
QByteArray encodeQuotedPrintable(const QByteArray& data);
