#pragma once
// The program's one network access manager and the blocking download.
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkRequest;

namespace plataforma {

// Time limit of a blocking download (no data for this long, or the whole request).
inline constexpr int kLimiteDescargaMs = 5000;

// The shared manager; blocking downloads go through its disk cache.
QNetworkAccessManager& RedCompartida();
// The disk cache attached to the shared manager (per-user cache folder + "/urlcache").
QNetworkDiskCache& CacheRed();
// Test override of the cache folder; empty restores the default.
void FijaCarpetaCacheRed(const QString& carpeta);

// The maker's site ("scheme://host[:port]", no trailing "/"): the build-time setting unless
// a test set another one.
QString SitioWeb();
void FijaSitioWeb(const QString& sitio);  // empty restores the setting

// A GET request as every download makes it: identity encoding (so the length can be
// checked), a transfer time limit, TLS verified.
QNetworkRequest PedidoDescarga(const QUrl& url, int limiteMs);

struct ResultadoDescarga {
    bool ok = false;
    int estado = 0;          // HTTP status, 0 when none arrived
    qint64 bytes = 0;        // bytes received
    QString error;           // reason of a failure, in Spanish
};

// Asks whether a host name resolves (tests answer without a resolver); empty restores the
// real lookup.
using GanchoResuelve = std::function<bool(const QString& host)>;
void FijaGanchoResuelve(GanchoResuelve g);

// Downloads `url` into `destino`, blocking in a local event loop (user input held back).
// The body goes to a temporary file in the private temporary folder and replaces `destino`
// only with a 2xx status and, when Content-Length is given, exactly that many bytes;
// otherwise `destino` is left as it was. A host name that does not resolve fails before any
// request is made.
ResultadoDescarga DescargaArchivo(const QUrl& url, const QString& destino, int limiteMs = kLimiteDescargaMs);

}  // namespace plataforma
