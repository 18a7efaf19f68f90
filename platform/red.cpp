#include "platform/red.h"

#include "configuracion.h"
#include "platform/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace plataforma {

namespace {
QString gSitio;
QString gCarpetaCache;
QNetworkAccessManager* gRed = nullptr;
QNetworkDiskCache* gCache = nullptr;
GanchoResuelve gResuelve;
QSet<QString> gResueltos;  // hosts already seen resolving
QStringList gHostsAutoridad;

// Where a redirect that was not followed leaves its reason.
constexpr const char* kRedireccionRechazada = "redireccionRechazada";

}  // namespace

bool NombreInvalido(const QString& host) {
    QString h = host;
    while (h.endsWith(u'.')) h.chop(1);
    return h.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive) ||
           h.compare(QLatin1String("invalid"), Qt::CaseInsensitive) == 0;
}

QString TextoServidorNoEncontrado(const QString& host) {
    return QStringLiteral("No se encontró el servidor %1.").arg(host);
}

QString TextoEstadoHttp(const QNetworkReply& r) {
    const int estado = r.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString razon = r.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    return razon.isEmpty() ? QStringLiteral("El servidor respondió %1.").arg(estado)
                           : QStringLiteral("El servidor respondió %1 %2.").arg(estado).arg(razon);
}

namespace {

// A broken transfer, as opposed to the error Qt reports for an HTTP status of 4xx or 5xx.
bool TransferenciaRota(QNetworkReply::NetworkError e) {
    return e != QNetworkReply::NoError &&
           (e < QNetworkReply::ContentAccessDenied || e == QNetworkReply::ProtocolFailure);
}

QString CarpetaCachePorDefecto() {
    QString c = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (c.isEmpty()) c = QDir::homePath() + QStringLiteral("/.cache/certificado");
    return Ruta(c, QStringLiteral("urlcache"));
}

QString CarpetaCacheElegida() { return gCarpetaCache.isEmpty() ? CarpetaCachePorDefecto() : gCarpetaCache; }

// Why the redirect from `desde` to `hacia` is not followed; empty when it may be. The manager
// itself refuses other schemes and too many redirects before asking.
QString MotivoRedireccion(const QUrl& desde, const QUrl& hacia) {
    if (desde.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        hacia.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("no se siguió la redirección a la dirección no segura %1")
            .arg(hacia.toString().left(2000));
    if (NombreInvalido(hacia.host()))
        return QStringLiteral("no se pudo seguir la redirección a %1 (no se encontró el servidor %2)")
            .arg(hacia.toString().left(2000), hacia.host().left(300));
    return {};
}

// The shared manager: each redirect is checked before anything is sent or looked up for its
// target, so a refused one never reaches the resolver.
class RedVigilada : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& pedido, QIODevice* datos) override {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, pedido, datos);
        if (reply->request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt() !=
            QNetworkRequest::UserVerifiedRedirectPolicy)
            return reply;
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [reply, actual = reply->request().url()](const QUrl& destino) mutable {
                             const QString motivo = MotivoRedireccion(actual, destino);
                             if (motivo.isEmpty()) {
                                 actual = destino;
                                 Q_EMIT reply->redirectAllowed();
                                 // The reply ties this signal to its follow-up anew with each
                                 // request it sends: left tied, the next redirect would be
                                 // followed twice and the answers mixed.
                                 QObject::disconnect(reply, &QNetworkReply::redirectAllowed, reply, nullptr);
                                 return;
                             }
                             reply->setProperty(kRedireccionRechazada, motivo);
                             // Not from inside the reply's own signal.
                             QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                         });
        return reply;
    }
};

void Crea() {
    if (gRed) return;
    // Lives as long as the application object; the cache belongs to the manager.
    gRed = new RedVigilada(QCoreApplication::instance());
    gRed->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    gCache = new QNetworkDiskCache(gRed);
    gCache->setCacheDirectory(CarpetaCacheElegida());
    gRed->setCache(gCache);
    QObject::connect(gRed, &QObject::destroyed, [] {
        gRed = nullptr;
        gCache = nullptr;
    });
    // Gone while the application still exists: closing a TLS connection needs it.
    qAddPostRoutine([] { delete gRed; });
}

// Looks the name up in a local event loop; false when it does not resolve in time.
bool BuscaNombre(const QString& host, int limiteMs, QString* error) {
    QHostInfo info;
    bool listo = false;
    QEventLoop lazo;
    const int id = QHostInfo::lookupHost(host, &lazo, [&](const QHostInfo& i) {
        info = i;
        listo = true;
        lazo.quit();
    });
    QTimer tope;
    tope.setSingleShot(true);
    QObject::connect(&tope, &QTimer::timeout, &lazo, &QEventLoop::quit);
    tope.start(limiteMs);
    if (!listo) lazo.exec(QEventLoop::ExcludeUserInputEvents);
    if (!listo) {
        QHostInfo::abortHostLookup(id);
        *error = TextoServidorNoEncontrado(host);
        return false;
    }
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        *error = info.errorString();
        return false;
    }
    return true;
}

// Offline, the site's name does not resolve: finding that out first spares setting up the
// TLS stack and a connection for a request that cannot go anywhere. Through a proxy the
// proxy resolves the name, so nothing is checked then.
bool HostAlcanzable(const QUrl& url, int limiteMs, QString* error) {
    const QString host = url.host();
    if (host.isEmpty() || !QHostAddress(host).isNull() || gResueltos.contains(host)) return true;
    if (NombreInvalido(host)) {
        *error = TextoServidorNoEncontrado(host);
        return false;
    }
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy) return true;
    const bool ok = gResuelve ? gResuelve(host) : BuscaNombre(host, limiteMs, error);
    if (!ok) {
        if (error->isEmpty()) *error = TextoServidorNoEncontrado(host);
        return false;
    }
    gResueltos.insert(host);
    return true;
}

// Copies the finished temporary file over the destination in one step.
bool Reemplaza(QTemporaryFile& temporal, const QString& destino, QString* error) {
    temporal.close();
    if (QFile::exists(destino) && QFileInfo(destino).isDir()) {
        *error = QStringLiteral("No se pudo crear el archivo %1: es una carpeta.").arg(destino);
        return false;
    }
    QFile origen(temporal.fileName());
    QSaveFile salida(destino);
    if (!origen.open(QIODevice::ReadOnly) || !salida.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2.").arg(destino, salida.errorString());
        return false;
    }
    char buf[65536];
    for (;;) {
        const qint64 n = origen.read(buf, sizeof buf);
        if (n < 0 || (n > 0 && salida.write(buf, n) != n)) {
            salida.cancelWriting();
            *error = QStringLiteral("No se pudo crear el archivo %1: %2.").arg(destino, salida.errorString());
            return false;
        }
        if (n == 0) break;
    }
    if (!salida.commit()) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2.").arg(destino, salida.errorString());
        return false;
    }
    return true;
}
}  // namespace

QNetworkAccessManager& RedCompartida() {
    Crea();
    return *gRed;
}

QNetworkDiskCache& CacheRed() {
    Crea();
    return *gCache;
}

void FijaCarpetaCacheRed(const QString& carpeta) {
    gCarpetaCache = carpeta;
    if (gCache) gCache->setCacheDirectory(CarpetaCacheElegida());
}

QString CarpetaCacheRed() { return gCache ? gCache->cacheDirectory() : CarpetaCacheElegida(); }

QString SitioWeb() {
    const QString texto = gSitio.isEmpty() ? QStringLiteral(CFG_SITIO_WEB) : gSitio;
    QUrl u(texto.trimmed());
    if (!u.isValid() || u.host().isEmpty()) {
        QString s = texto.trimmed();
        while (s.endsWith(u'/')) s.chop(1);
        return s;
    }
    u.setHost(u.host().toLower());
    if ((u.scheme() == QLatin1String("http") && u.port() == 80) ||
        (u.scheme() == QLatin1String("https") && u.port() == 443))
        u.setPort(-1);
    QString s = u.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (s.endsWith(u'/')) s.chop(1);
    return s;
}

void FijaSitioWeb(const QString& sitio) { gSitio = sitio; }

void FijaGanchoResuelve(GanchoResuelve g) {
    gResuelve = std::move(g);
    gResueltos.clear();
}

QStringList HostsAutoridad() {
    if (!gHostsAutoridad.isEmpty()) return gHostsAutoridad;
    return QStringLiteral(CFG_HOSTS_AUTORIDAD).split(u' ', Qt::SkipEmptyParts);
}

void FijaHostsAutoridad(const QStringList& hosts) { gHostsAutoridad = hosts; }

QSslConfiguration ConfiguracionTls(const QUrl& url) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    QString host = url.host();
    while (host.endsWith(u'.')) host.chop(1);
    if (!host.isEmpty() && HostsAutoridad().contains(host, Qt::CaseInsensitive))
        tls.setBackendConfigurationOption(QByteArrayLiteral("CipherString"), QByteArrayLiteral("DEFAULT:@SECLEVEL=1"));
    return tls;
}

FinEspera EsperaRespuesta(QNetworkReply* reply, int limiteMs, const std::function<bool()>& alLeer) {
    FinEspera fin = FinEspera::Terminada;
    QEventLoop lazo;
    QTimer tope;
    tope.setSingleShot(true);
    QObject::connect(&tope, &QTimer::timeout, &lazo, [&] {
        fin = FinEspera::Agotada;
        reply->abort();
    });
    if (alLeer) {
        QObject::connect(reply, &QIODevice::readyRead, &lazo, [&] {
            if (fin != FinEspera::Terminada) return;
            if (!alLeer()) {
                fin = FinEspera::Cortada;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, &lazo, &QEventLoop::quit);
    if (limiteMs > 0) tope.start(limiteMs);
    if (!reply->isFinished()) lazo.exec(QEventLoop::ExcludeUserInputEvents);
    tope.stop();
    if (!reply->isFinished()) {
        // Ended from outside: that reply is not complete.
        reply->abort();
        if (fin == FinEspera::Terminada) fin = FinEspera::Interrumpida;
    } else if (fin == FinEspera::Terminada && alLeer && reply->isOpen() && reply->bytesAvailable() > 0 && !alLeer()) {
        fin = FinEspera::Cortada;
    }
    return fin;
}

QString RedireccionRechazada(const QNetworkReply& reply) { return reply.property(kRedireccionRechazada).toString(); }

namespace {
// The Content-Length values of the answer, each repetition included (Qt joins repeated
// headers with commas).
QList<QByteArray> LargosDeclarados(const QNetworkReply& reply) {
    QList<QByteArray> largos;
    for (const auto& [nombre, valor] : reply.rawHeaderPairs())
        if (nombre.compare("Content-Length", Qt::CaseInsensitive) == 0)
            for (const QByteArray& v : valor.split(',')) largos.append(v.trimmed());
    return largos;
}

// A length as the protocol writes it: digits only, few enough to fit.
bool LargoValido(const QByteArray& v) {
    if (v.isEmpty() || v.size() > 18) return false;
    for (char ch : v)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// The transfer codings of the answer other than chunked, which the network layer undoes: none
// was asked for, so the body would arrive coded.
QByteArray CodificacionDeTransferencia(const QNetworkReply& reply) {
    const QByteArray valor = reply.rawHeader("Transfer-Encoding");
    for (const QByteArray& parte : valor.split(',')) {
        const QByteArray c = parte.trimmed();
        if (!c.isEmpty() && c.compare("chunked", Qt::CaseInsensitive) != 0 &&
            c.compare("identity", Qt::CaseInsensitive) != 0)
            return valor.trimmed();
    }
    return {};
}

// Why a reply with no answer of its own ended, when that is not the network's plain reason: a
// redirect that was not followed, or the TLS check of the server (the first or a redirect's).
QString MotivoSinRespuesta(const QNetworkReply& reply) {
    const QString rechazo = RedireccionRechazada(reply);
    if (!rechazo.isEmpty()) return rechazo;
    switch (reply.error()) {
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("no se siguió la redirección a la dirección no segura %1")
            .arg(reply.url().resolved(QUrl::fromEncoded(reply.rawHeader("Location").left(2000))).toString());
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("el servidor redirigió la descarga demasiadas veces");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("no se aceptó el certificado del servidor %1 (%2)")
            .arg(reply.url().host(), reply.errorString());
    default: break;
    }
    // A redirect that failed, refused (its Location still there) or followed to where nothing
    // answered (the reply then bears the target's address): its status is not the answer either.
    const int estado = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (estado < 300 || estado > 399 || reply.error() == QNetworkReply::NoError) return {};
    QUrl destino = reply.url();
    if (reply.hasRawHeader("Location"))
        destino = destino.resolved(QUrl::fromEncoded(reply.rawHeader("Location").left(2000)));
    else if (destino == reply.request().url())
        return {};
    return QStringLiteral("no se pudo seguir la redirección a %1 (%2)").arg(destino.toString(), reply.errorString());
}
}  // namespace

Completitud RevisaRespuesta(const QNetworkReply& reply, qint64 recibidos, bool exige2xx, bool exigeLargo) {
    Completitud c;
    c.estado = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant largo = reply.header(QNetworkRequest::ContentLengthHeader);
    if (largo.isValid()) c.largo = largo.toLongLong();
    // The status of a redirect that led nowhere is not the answer: its reason is.
    const QString sinRespuesta = MotivoSinRespuesta(reply);
    if (c.estado <= 0 || !sinRespuesta.isEmpty()) {
        c.estado = 0;
        c.error = sinRespuesta.isEmpty() ? reply.errorString() : sinRespuesta;
        return c;
    }
    c.llego = true;
    const QList<QByteArray> largos = LargosDeclarados(reply);
    const bool largosValidos = std::all_of(largos.begin(), largos.end(), LargoValido);
    // A length repeated with the same value, which the network layer does not read as one.
    if (largosValidos && !largos.isEmpty() && largos.count(largos.first()) == largos.size())
        c.largo = largos.first().toLongLong();
    const QByteArray codificacion = reply.rawHeader("Content-Encoding").trimmed();
    const QByteArray transferencia = CodificacionDeTransferencia(reply);
    if (exige2xx && (c.estado < 200 || c.estado > 299))
        c.error = TextoEstadoHttp(reply);
    else if (largos.count(largos.value(0)) != largos.size())
        c.error = QStringLiteral(
                      "El servidor envió una respuesta no válida: indica tamaños distintos "
                      "(Content-Length: %1).")
                      .arg(QString::fromLatin1(largos.join(", ").left(100)));
    else if (!largosValidos)
        c.error = QStringLiteral(
                      "El servidor envió una respuesta no válida: indica un tamaño no válido "
                      "(Content-Length: %1).")
                      .arg(QString::fromLatin1(largos.join(", ").left(100)));
    else if (reply.request().rawHeader("Accept-Encoding") == "identity" && !codificacion.isEmpty() &&
             codificacion.compare("identity", Qt::CaseInsensitive) != 0)
        c.error = QStringLiteral(
                      "El servidor envió el archivo codificado (Content-Encoding: %1), no tal cual "
                      "como se pidió.")
                      .arg(QString::fromLatin1(codificacion.left(100)));
    else if (!transferencia.isEmpty())
        c.error = QStringLiteral(
                      "El servidor envió el archivo codificado (Transfer-Encoding: %1), no tal cual "
                      "como se pidió.")
                      .arg(QString::fromLatin1(transferencia.left(100)));
    else if (exigeLargo && c.largo < 0)
        c.error = QStringLiteral("El servidor no informó el tamaño del archivo (Content-length).");
    else if (recibidos < 0)
        c.completa = true;                         // only the head was asked about
    else if (c.largo >= 0 && recibidos > c.largo)  // framed by chunks or by the connection's end
        c.error = QStringLiteral("El servidor envió más de lo que anunció: se recibieron %1 de %2 bytes.")
                      .arg(recibidos)
                      .arg(c.largo);
    else if (c.largo >= 0 && recibidos != c.largo)
        c.error =
            QStringLiteral("La descarga se interrumpió: se recibieron %1 de %2 bytes.").arg(recibidos).arg(c.largo);
    else if (TransferenciaRota(reply.error()))
        c.error = QStringLiteral("La descarga se interrumpió: %1.").arg(reply.errorString());
    else
        c.completa = true;
    return c;
}

QNetworkRequest PedidoDescarga(const QUrl& url, int limiteMs) {
    QNetworkRequest pedido(url);
    pedido.setRawHeader("Accept-Encoding", "identity");
    pedido.setTransferTimeout(limiteMs);
    // Only for https: setting it up loads the TLS library.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        pedido.setSslConfiguration(ConfiguracionTls(url));
    return pedido;
}

ResultadoDescarga DescargaArchivo(const QUrl& url, const QString& destino, int limiteMs, qint64 maxBytes) {
    ResultadoDescarga r;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        r.error = QStringLiteral("La dirección %1 no es válida.").arg(url.toString());
        return r;
    }
    QString errorNombre;
    if (!HostAlcanzable(url, limiteMs, &errorNombre)) {
        r.error = QStringLiteral("No se pudo descargar %1: %2.").arg(url.toString(), errorNombre);
        return r;
    }
    QString motivo;
    const QString tmp = CarpetaTemporalPrivada(&motivo);
    if (tmp.isEmpty()) {
        r.error = QStringLiteral("No se pudo usar la carpeta temporal.\r\n") + motivo;
        return r;
    }
    QTemporaryFile temporal(Ruta(tmp, QStringLiteral("descarga-XXXXXX")));
    if (!temporal.open()) {
        r.error = QStringLiteral("No se pudo crear el archivo temporal: %1.").arg(temporal.errorString());
        return r;
    }

    QNetworkReply* reply = RedCompartida().get(PedidoDescarga(url, limiteMs));
    bool escrituraFallida = false;
    bool demasiado = false;
    // The transfer limit only counts silence; this one bounds the whole request.
    const FinEspera fin = EsperaRespuesta(reply, limiteMs * 4, [&] {
        const QByteArray datos = reply->readAll();
        r.bytes += datos.size();
        if (maxBytes >= 0 && r.bytes > maxBytes) {
            demasiado = true;
            return false;
        }
        escrituraFallida = temporal.write(datos) != datos.size();
        return !escrituraFallida;
    });
    const Completitud c = RevisaRespuesta(*reply, r.bytes);
    r.estado = c.estado;
    reply->deleteLater();

    if (demasiado) {
        r.error =
            QStringLiteral("No se pudo descargar %1: supera los %2 bytes admitidos.").arg(url.toString()).arg(maxBytes);
    } else if (escrituraFallida) {
        r.error = QStringLiteral("No se pudo escribir el archivo temporal: %1.").arg(temporal.errorString());
    } else if (!c.llego) {
        r.error = QStringLiteral("No se pudo descargar %1: %2.").arg(url.toString(), c.error);
    } else if (!c.completa || fin != FinEspera::Terminada) {
        r.error = c.completa ? QStringLiteral("La descarga se interrumpió.") : c.error;
    } else if (Reemplaza(temporal, destino, &r.error)) {
        r.ok = true;
    }
    return r;
}

}  // namespace plataforma
