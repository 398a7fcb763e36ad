/*
 * Static helpers that turn Qt socket states and errors into the status label's words, the Windows
 * Sockets numbers and the short error words; errorNumber feeds errorWord, and the two together
 * make the number and word carried by the failed signal.
 */
#include "remote/RemoteClient.h"

#include <QCoreApplication>
#include <utility>

RemoteClient::~RemoteClient() = default;

QString RemoteClient::stateWord(QAbstractSocket::SocketState state) {
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return QStringLiteral("closed");
    case QAbstractSocket::BoundState:
      return QStringLiteral("open");
    case QAbstractSocket::ListeningState:
      return QStringLiteral("listening");
    case QAbstractSocket::HostLookupState:
      return QStringLiteral("resolvinghost");
    case QAbstractSocket::ConnectingState:
      return QStringLiteral("connecting");
    case QAbstractSocket::ConnectedState:
      return QStringLiteral("connected");
    case QAbstractSocket::ClosingState:
      return QStringLiteral("closing");
  }
  // Reached only for a state value outside the seven listed, and gives an empty word.
  return QString();
}

int RemoteClient::errorNumber(QAbstractSocket::SocketError error, const QString& errorText) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return 10061;
    case QAbstractSocket::HostNotFoundError:
      return 11001;
    case QAbstractSocket::SocketAccessError:
      return 10013;
    case QAbstractSocket::SocketResourceError:
      return 10055;
    case QAbstractSocket::SocketTimeoutError:
      return 10060;
    case QAbstractSocket::DatagramTooLargeError:
      return 10040;
    case QAbstractSocket::AddressInUseError:
      return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError:
      return 10036;
    case QAbstractSocket::TemporaryError:
      return 10035;
    case QAbstractSocket::OperationError:
      return 10022;
    case QAbstractSocket::RemoteHostClosedError:
      return 10054;
    // Example: errorText equal to the QNativeSocketEngine translation of "Host unreachable" gives
    // 10065. Text that matches none of the six entries gives 10050.
    case QAbstractSocket::NetworkError: {
      // Qt folds several system errors into this one; its text tells them apart.
      static const std::pair<const char*, int> texts[] = {
          {"Network unreachable", 10051},  {"Host unreachable", 10065},
          {"Connection timed out", 10060}, {"Address already in use", 10048},
          {"Connection refused", 10061},   {"Network operation timed out", 10060},
      };
      // The comparison is made against the translated message, so it follows the same language the
      // socket engine reported its error in.
      for (const auto& [text, number] : texts)
        if (errorText == QCoreApplication::translate("QNativeSocketEngine", text)) return number;
      return 10050;
    }
    // Any other error, UnknownSocketError for instance, gives 0, which errorWord turns into
    // "unknerror" because 0 is not in its table.
    default:
      return 0;
  }
}

QString RemoteClient::errorWord(int number) {
  static const std::pair<int, const char*> words[] = {
      {10004, "interrupted"},  {10013, "noaccess"},   {10014, "badaddr"},    {10022, "invalid"},
      {10024, "manyfiles"},    {10035, "blocked"},    {10036, "inprogress"}, {10037, "opalready"},
      {10038, "notsocket"},    {10039, "noaddress"},  {10040, "msgsize"},    {10041, "prot-type"},
      {10042, "badprotopn"},   {10043, "noprotsup"},  {10044, "socknosup"},  {10045, "opnotsup"},
      {10046, "pfnotsup"},     {10047, "afnotsup"},   {10048, "addrinuse"},  {10049, "addrwrong"},
      {10050, "netwkdown"},    {10051, "netnoreach"}, {10052, "netreset"},   {10053, "connabort"},
      {10054, "connreset"},    {10055, "nobuffspce"}, {10056, "sockconn"},   {10057, "socknocon"},
      {10058, "sockshut"},     {10060, "timeout"},    {10061, "refused"},    {10064, "hostisdown"},
      {10065, "nogethost"},    {10067, "proclimit"},  {10091, "sysunready"}, {10092, "vernosup"},
      {10093, "noinitialize"}, {10094, "shutdown"},   {10109, "typenofnd"},  {11001, "hostnofnd"},
      {11002, "tryagain"},     {11003, "norecover"},  {11004, "nodata"},
  };
  // Linear search over the table: 10054 gives "connreset", and any number not listed falls through
  // to "unknerror".
  for (const auto& [code, word] : words)
    if (code == number) return QString::fromLatin1(word);
  return QStringLiteral("unknerror");
}
