#include "foundation/common/manejaerror.h"

#include "foundation/common/utilidades.h"
#include "platform/mensajes.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "platform/vbcompat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QtDebug>

using plataforma::TrimBlancos;

namespace {

QString ParteRutina(const std::optional<QString>& rutina) {
    return rutina ? QStringLiteral(" - ") + *rutina : QString();
}

}  // namespace

QString NombreRespuesta(int respuesta) {
    switch (respuesta) {
    case plataforma::vbRetry: return QStringLiteral("Reintentar");
    case plataforma::vbIgnore: return QStringLiteral("Ignorar");
    case plataforma::vbAbort: return QStringLiteral("Abortar");
    case plataforma::vbCancel: return QStringLiteral("Cancelar");
    case plataforma::vbYes: return QStringLiteral("Sí");
    case plataforma::vbNo: return QStringLiteral("No");
    default: return QString();
    }
}

QString MensajeError(const plataforma::ErrorRegistro& err) {
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(err.numero) + QStringLiteral(") ") +
           TrimBlancos(err.descripcion);
}

QString TituloError(const plataforma::ErrorRegistro& err, const std::optional<QString>& rutina) {
    return err.origen + ParteRutina(rutina) + QStringLiteral(" Aviso al operador!!! ");
}

QString LineaLog(const QDateTime& momento, const std::optional<QString>& rutina, const QString& mensaje,
                 int respuesta) {
    // Fixed formats: the log must read the same whatever the user's locale.
    return momento.toString(QStringLiteral("MM-dd-yyyy")) + u' ' + momento.toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral(" Rutina: ") + TrimBlancos(ParteRutina(rutina)) + QStringLiteral(" Mensaje ") +
           TrimBlancos(mensaje) + QStringLiteral(" Respondió : ") + NombreRespuesta(respuesta);
}

int MostrarYRegistrar(const plataforma::ErrorRegistro& err, int botones, const std::optional<QString>& rutina,
                      const QString& rutaLog, bool abrirAntes) {
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    QFile log(rutaLog);
    bool abierto = false;
    // Unbuffered append: each line reaches the file in one write, even with two programs logging.
    const auto abre = [&] {
        if (rutaLog.isEmpty()) return;
        abierto = log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        if (!abierto) qWarning("No se pudo abrir el registro de errores %s: %s", qPrintable(rutaLog),
                               qPrintable(log.errorString()));
    };
    if (abrirAntes) abre();
    if (err.numero == 0) return 0;

    const QString mensaje = MensajeError(err);
    const int respuesta = plataforma::MsgBox(mensaje, botones, TituloError(err, rutina));
    if (!abrirAntes) abre();
    if (abierto) {
        const QByteArray linea = (LineaLog(plataforma::Ahora(), rutina, mensaje, respuesta) +
                                  QStringLiteral("\r\n")).toUtf8();
        if (log.write(linea) != linea.size())
            qWarning("No se pudo escribir en el registro de errores %s: %s", qPrintable(rutaLog),
                     qPrintable(log.errorString()));
    }
    return respuesta;
}

QString RutaLogComun() {
    // As it always was: TMP counts only when "temp" is set.
    QString carpeta;
    if (!plataforma::Entorno(QStringLiteral("temp")).isEmpty()) carpeta = plataforma::Entorno(QStringLiteral("tmp"));
    carpeta = TrimBlancos(carpeta);
    if (carpeta.isEmpty()) carpeta = gTarnel2Sistema().CarpetaTemporal();
    // No usable folder: better no log than one at the root.
    if (carpeta.isEmpty()) return {};
    return plataforma::Ruta(carpeta, QStringLiteral("QVERR.LOG"));
}

int ManejaError(const plataforma::ErrorRegistro& ErrObj, std::optional<int> Botones, std::optional<QString> Rutina) {
    return MostrarYRegistrar(ErrObj, Botones.value_or(18), Rutina, RutaLogComun(), true);
}
