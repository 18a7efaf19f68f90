#include "certificate/DescargaPorPartes.h"

#include "platform/red.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace {
DescargaPorPartes::Limites gLimites;
}  // namespace

VelocidadMinima::VelocidadMinima(qint64 bytesPorSegundo, int ventanaMs)
    : bytesPorSegundo_(bytesPorSegundo), ventanaMs_(ventanaMs) {}

int VelocidadMinima::intervaloMs() const { return std::max(1, ventanaMs_ / kMuestrasPorVentana); }

bool VelocidadMinima::lenta(qint64 ms, qint64 recibidos) {
    muestras_.append({ms, recibidos});
    // From the latest look at least a window old: a look that came early (a timer's rounding)
    // does not make the window short.
    while (muestras_.size() > 1 && muestras_[1].ms <= ms - ventanaMs_) muestras_.removeFirst();
    const Muestra& inicio = muestras_.first();
    if (ms - inicio.ms < ventanaMs_) return false;
    // The bytes of that window, against what the minimum speed brings in that time.
    return (recibidos - inicio.bytes) * 1000 < bytesPorSegundo_ * (ms - inicio.ms);
}

void DescargaPorPartes::FijaLimites(Limites limites) { gLimites = limites; }

DescargaPorPartes::DescargaPorPartes(QObject* padre) : QObject(padre) {
    connect(&velocidad_, &QTimer::timeout, this, &DescargaPorPartes::revisaVelocidad);
}

DescargaPorPartes::~DescargaPorPartes() { cancelar(); }

bool DescargaPorPartes::iniciar(const QUrl& url, const QString& destino, bool estricta) {
    if (reply_) return false;
    destino_ = destino;
    estricta_ = estricta;
    total_ = -1;
    recibidos_ = 0;
    error_.clear();
    limites_ = gLimites;
    minima_ = VelocidadMinima(limites_.bytesPorSegundo, limites_.ventanaMs);
    const QFileInfo fi(destino);
    if (plataforma::NombreInvalido(url.host()))
        error_ = QStringLiteral("No se pudo descargar el archivo: %1")
                     .arg(plataforma::TextoServidorNoEncontrado(url.host()));
    else if (fi.isDir() && !fi.isSymLink())
        error_ = QStringLiteral("No se pudo crear el archivo %1: es una carpeta.").arg(destino);
    else
        archivo_.abre(destino, plataforma::ArchivoNuevo::kModoDelAnterior, &error_);
    if (!error_.isEmpty()) {
        // Reported after the caller has returned, like every other outcome, unless cancelled.
        avisoPendiente_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, e = error_] {
                if (!avisoPendiente_) return;
                avisoPendiente_ = false;
                Q_EMIT terminado(false, e);
            },
            Qt::QueuedConnection);
        return true;
    }
    QNetworkRequest pedido = plataforma::PedidoDescarga(url, limites_.silencioMs);
    // Large programs: always fresh, never kept in the cache.
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    reply_ = plataforma::RedCompartida().get(pedido);
    // Bounded, but large enough that a fast local transfer is not held back by the buffer.
    reply_->setReadBufferSize(kBufferLecturaBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (!reply_ || !error_.isEmpty()) return;
        const int estado = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A redirect is followed by the manager; the target's answer comes next.
        if (estado == 0 || (estado >= 300 && estado <= 399 && reply_->hasRawHeader("Location"))) return;
        // Only the head so far: the status and a stated length.
        const plataforma::Completitud c = plataforma::RevisaRespuesta(*reply_, -1, true, true);
        if (!c.completa)
            error_ = c.error;
        else if (estricta_ && estado != 200)
            error_ = plataforma::TextoEstadoHttp(*reply_);
        else if (estricta_ && c.largo == 0)
            error_ = QStringLiteral("El servidor envió un archivo vacío.");
        else
            total_ = c.largo;
        // Stopped once this signal has returned: aborting inside it upsets the reply.
        if (!error_.isEmpty()) QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    connect(reply_, &QIODevice::readyRead, this, &DescargaPorPartes::leeDisponible);
    connect(reply_, &QNetworkReply::finished, this, &DescargaPorPartes::alTerminar);
    reloj_.start();
    if (minima_.activa()) velocidad_.start(minima_.intervaloMs());
    return true;
}

void DescargaPorPartes::leeDisponible() {
    if (!reply_ || !error_.isEmpty() || total_ < 0) return;
    // Read in 1024-byte chunks, written to the file a block at a time: one write per chunk
    // would cost a system call per kilobyte.
    static constexpr qint64 kBloque = 64 * kTamanoParte;
    char bloque[kBloque];
    qint64 lleno = 0;
    const qint64 antes = recibidos_;
    for (;;) {
        const qint64 n = reply_->read(bloque + lleno, kTamanoParte);
        if (n > 0) lleno += n;
        if ((n <= 0 || lleno > kBloque - kTamanoParte) && lleno > 0) {
            if (!archivo_.escribe(bloque, lleno, &error_)) {
                reply_->abort();
                return;
            }
            recibidos_ += lleno;
            lleno = 0;
        }
        if (n <= 0) break;
    }
    // Once per arrival rather than per chunk: a window redrawn 50,000 times slows the transfer.
    if (recibidos_ != antes) Q_EMIT progreso(recibidos_, total_);
}

void DescargaPorPartes::revisaVelocidad() {
    if (!reply_ || !error_.isEmpty() || !minima_.lenta(reloj_.elapsed(), recibidos_)) return;
    error_ = QStringLiteral("La descarga es demasiado lenta: menos de %1 bytes por segundo durante %2 segundos.")
                 .arg(limites_.bytesPorSegundo)
                 .arg(limites_.ventanaMs / 1000.0);
    reply_->abort();
}

void DescargaPorPartes::alTerminar() {
    if (!reply_) return;
    velocidad_.stop();
    leeDisponible();
    if (error_.isEmpty()) {
        const plataforma::Completitud c = plataforma::RevisaRespuesta(*reply_, recibidos_, true, true);
        // Nothing here aborts without saying why first, and a refused redirect leaves its
        // reason: any other cancelled reply is the silence limit's.
        const bool silencio = reply_->error() == QNetworkReply::OperationCanceledError &&
                              plataforma::RedireccionRechazada(*reply_).isEmpty();
        if (!c.llego && silencio)
            error_ = QStringLiteral("No se pudo descargar el archivo: el servidor no respondió en %1 segundos.")
                         .arg(limites_.silencioMs / 1000.0);
        else if (!c.llego)
            error_ = QStringLiteral("No se pudo descargar el archivo: %1.").arg(c.error);
        else if (!c.completa && silencio)
            error_ = QStringLiteral(
                         "La descarga se interrumpió: el servidor dejó de responder durante %1 segundos; se "
                         "recibieron %2 de %3 bytes.")
                         .arg(limites_.silencioMs / 1000.0)
                         .arg(recibidos_)
                         .arg(total_);
        else if (!c.completa)
            error_ = c.error;
        else if (estricta_ && recibidos_ == 0)
            error_ = QStringLiteral("El servidor envió un archivo vacío.");
    }
    reply_->deleteLater();
    reply_ = nullptr;
    if (error_.isEmpty())
        archivo_.confirma(&error_);
    else
        archivo_.descarta();
    Q_EMIT terminado(error_.isEmpty(), error_);
}

void DescargaPorPartes::cancelar() {
    avisoPendiente_ = false;
    velocidad_.stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    archivo_.descarta();
}

void MuestraProgreso(QProgressBar& barra, qint64 recibidos, qint64 total) {
    qint64 div = 1;
    while (total / div > INT_MAX) div *= 1024;  // whatever length a server announces
    barra.setMaximum(static_cast<int>(total / div));
    barra.setValue(static_cast<int>(std::min(recibidos, total) / div));
}
