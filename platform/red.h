#pragma once
// The program's one network access manager and the blocking download.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;
class QNetworkRequest;
class QSslConfiguration;

namespace plataforma {

// Time limit of a blocking download (no data for this long, or the whole request).
inline constexpr int kLimiteDescargaMs = 5000;

// The shared manager; blocking downloads go through its disk cache. Unless a request asks
// otherwise, a redirect is followed only when RedireccionRechazada finds nothing against it.
QNetworkAccessManager& RedCompartida();
// The disk cache attached to the shared manager (per-user cache folder + "/urlcache").
QNetworkDiskCache& CacheRed();
// Test override of the cache folder; empty restores the default.
void FijaCarpetaCacheRed(const QString& carpeta);
// The cache's folder (the cache's own once it is made), found without making the cache or the
// manager.
QString CarpetaCacheRed();

// The maker's site ("scheme://host[:port]", no trailing "/"): the build-time setting unless
// a test set another one.
QString SitioWeb();
void FijaSitioWeb(const QString& sitio);  // empty restores the setting

// The tax authority's own hosts (the host names of its four fixed service addresses, a
// build-time setting); empty restores the setting. Compared ignoring case.
QStringList HostsAutoridad();
void FijaHostsAutoridad(const QStringList& hosts);

// The TLS configuration of every request to `url`: the system's authorities, certificates
// verified, TLS 1.2 at least. For the tax authority's own hosts only, OpenSSL's security level
// is 1: its production service offers nothing but a 1024-bit Diffie-Hellman group.
QSslConfiguration ConfiguracionTls(const QUrl& url);

// How a wait on a reply ended.
enum class FinEspera {
    Terminada,     // the reply finished (complete or not: see RevisaRespuesta)
    Agotada,       // the time limit passed; the reply was aborted
    Cortada,       // the reader asked to stop; the reply was aborted
    Interrumpida,  // the wait ended from outside (the program quitting); the reply was aborted
};

// Waits for `reply` in a local event loop that holds back user input. `limiteMs` bounds the
// whole request (0: no bound of its own). `alLeer`, when given, runs on each arrival of data
// and takes it from the reply; false stops the transfer.
FinEspera EsperaRespuesta(QNetworkReply* reply, int limiteMs, const std::function<bool()>& alLeer = {});

// What the completeness check found.
struct Completitud {
    bool completa = false;
    bool llego = false;  // an HTTP answer arrived (any status)
    int estado = 0;      // HTTP status, 0 when none arrived
    qint64 largo = -1;   // Content-Length, -1 when not given
    QString error;       // the reason in Spanish; with no answer, the network's own reason
};

// The one rule of a complete reply: an HTTP answer (not a redirect that was refused, failed or
// whose host failed the TLS check), a 2xx status (unless `exige2xx` is false, for services that
// answer faults with 500), one Content-Length of digits only (repeated only with the same
// value), the body as it is when identity was asked for and with no transfer coding but
// chunked, no broken transfer, and exactly Content-Length bytes when
// given (the length required when `exigeLargo`). With `recibidos` negative only the head is
// checked (status, lengths and encoding), for a reply still arriving.
Completitud RevisaRespuesta(const QNetworkReply& reply, qint64 recibidos, bool exige2xx = true,
                            bool exigeLargo = false);

// Why a redirect of `reply` was not followed (to a non-secure address, to a name under
// "invalid"), checked before its target is looked up; empty when none was refused.
QString RedireccionRechazada(const QNetworkReply& reply);

// "El servidor respondió <status> <reason>." for the reply's HTTP status.
QString TextoEstadoHttp(const QNetworkReply& reply);

// A GET request as every download makes it: identity encoding (so the length can be
// checked), a transfer time limit, TLS as ConfiguracionTls says.
QNetworkRequest PedidoDescarga(const QUrl& url, int limiteMs);

struct ResultadoDescarga {
    bool ok = false;
    int estado = 0;    // HTTP status, 0 when none arrived
    qint64 bytes = 0;  // bytes received
    QString error;     // reason of a failure, in Spanish
};

// True for a name under "invalid", which never resolves (RFC 6761): no lookup goes out for it.
bool NombreInvalido(const QString& host);
// "No se encontró el servidor <host>."
QString TextoServidorNoEncontrado(const QString& host);

// Asks whether a host name resolves (tests answer without a resolver); empty restores the
// real lookup.
using GanchoResuelve = std::function<bool(const QString& host)>;
void FijaGanchoResuelve(GanchoResuelve g);

// Downloads `url` into `destino`, blocking in a local event loop (user input held back).
// The body goes to a temporary file in the private temporary folder and replaces `destino`
// only with a 2xx status and, when Content-Length is given, exactly that many bytes;
// otherwise `destino` is left as it was. A host name that does not resolve fails before any
// request is made.
// `maxBytes` >= 0 refuses a body larger than that, stopping the transfer as soon as it is passed.
ResultadoDescarga DescargaArchivo(const QUrl& url, const QString& destino, int limiteMs = kLimiteDescargaMs,
                                  qint64 maxBytes = -1);

}  // namespace plataforma
