#pragma once
// Download streamed in 1024-byte chunks, with progress, kept only when complete.
#include "platform/rutas.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

class QNetworkReply;
class QProgressBar;

// The minimum speed rule: the bytes received are looked at about `kMuestrasPorVentana` times
// per window, and a transfer is too slow once the last whole window (from the latest look at
// least `ventanaMs` old) brought fewer than `bytesPorSegundo` a second on average.
class VelocidadMinima {
public:
    static constexpr int kMuestrasPorVentana = 10;

    VelocidadMinima(qint64 bytesPorSegundo, int ventanaMs);
    bool activa() const { return bytesPorSegundo_ > 0 && ventanaMs_ > 0; }
    int intervaloMs() const;  // between two looks
    // One look, `ms` after the start with `recibidos` bytes so far (the first look, at 0 ms and
    // 0 bytes, is taken at the start); true when the last whole window was too slow.
    bool lenta(qint64 ms, qint64 recibidos);

private:
    struct Muestra {
        qint64 ms, bytes;
    };
    qint64 bytesPorSegundo_;
    int ventanaMs_;
    QList<Muestra> muestras_{{0, 0}};
};

class DescargaPorPartes : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTamanoParte = 1024;
    static constexpr qint64 kBufferLecturaBytes = 1024 * 1024;
    static constexpr int kLimiteMs = 30000;  // no data for this long ends the transfer

    // What ends a transfer that gives up: no data for `silencioMs`, or fewer than
    // `bytesPorSegundo` a second on average over `ventanaMs` (as curl's --speed-limit and
    // --speed-time).
    struct Limites {
        int silencioMs = kLimiteMs;
        qint64 bytesPorSegundo = 1024;
        int ventanaMs = 60000;
    };
    // Tests shorten them; a default value restores the real ones.
    static void FijaLimites(Limites limites);

    explicit DescargaPorPartes(QObject* padre = nullptr);
    ~DescargaPorPartes() override;

    // Starts the GET of `url` into `destino`; false (and nothing started) while another runs.
    // The body goes straight into a new file beside `destino`, which replaces it (a link there
    // included, never followed) only when complete. `estricta`: only status 200 and a body of
    // at least one byte count.
    bool iniciar(const QUrl& url, const QString& destino, bool estricta = false);
    // Stops a running transfer for good; `destino` is left as it was.
    void cancelar();
    bool enCurso() const { return reply_ != nullptr; }

Q_SIGNALS:
    void progreso(qint64 recibidos, qint64 total);
    // ok only with a 2xx status (200 when strict), a Content-Length and exactly that many
    // bytes written; `destino` is then already replaced.
    void terminado(bool ok, const QString& descripcion);

private:
    void leeDisponible();
    void alTerminar();
    void revisaVelocidad();

    QNetworkReply* reply_ = nullptr;
    plataforma::ArchivoNuevo archivo_;
    QString destino_;
    bool estricta_ = false;
    qint64 total_ = -1;
    qint64 recibidos_ = 0;
    QString error_;
    bool avisoPendiente_ = false;  // a failure to start, not yet reported
    Limites limites_;
    QTimer velocidad_;
    QElapsedTimer reloj_;  // since the start, for the speed rule
    VelocidadMinima minima_{0, 0};
};

// Shows a transfer's progress on `barra`. The bar holds ints: very large files count in KiB,
// larger ones in MiB and up.
void MuestraProgreso(QProgressBar& barra, qint64 recibidos, qint64 total);
