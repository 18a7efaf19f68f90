#include "foundation/common/manejaerror.h"

#include "foundation/common/utilidades.h"
#include "platform/mensajes.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using plataforma::TrimBlancos;

namespace {

QString ParteRutina(const std::optional<QString>& rutina) {
    return rutina ? QStringLiteral(" - ") + *rutina : QString();
}

// Error texts carry data from outside: a line end inside one would forge a whole log line.
QString SinControles(QString s) {
    for (QChar& c : s) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph) c = u' ';
    }
    return s;
}

// Appends without following a link; a new log is the owner's only.
bool AbreRegistro(QFile& log, const QString& ruta) {
    QString error;
    if (plataforma::AbreParaAnadir(log, ruta, 0600, &error)) return true;
    qWarning("No se pudo abrir el registro de errores %s: %s", qPrintable(ruta), qPrintable(error));
    return false;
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
           QStringLiteral(" Rutina: ") + TrimBlancos(SinControles(ParteRutina(rutina))) + QStringLiteral(" Mensaje ") +
           TrimBlancos(SinControles(mensaje)) + QStringLiteral(" Respondió : ") + NombreRespuesta(respuesta);
}

int MostrarYRegistrar(const plataforma::ErrorRegistro& err, int botones, const std::optional<QString>& rutina,
                      const QString& rutaLog, bool abrirAntes) {
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    QFile log;
    bool abierto = false;
    // Unbuffered append: each line reaches the file in one write, even with two programs logging.
    const auto abre = [&] {
        if (!rutaLog.isEmpty()) abierto = AbreRegistro(log, rutaLog);
    };
    if (abrirAntes) abre();
    if (err.numero == 0) return 0;

    const QString mensaje = MensajeError(err);
    const int respuesta = plataforma::MsgBox(mensaje, botones, TituloError(err, rutina));
    if (!abrirAntes) abre();
    if (abierto) {
        const QByteArray linea =
            (LineaLog(plataforma::Ahora(), rutina, mensaje, respuesta) + QStringLiteral("\r\n")).toUtf8();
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
    // Only a folder of the user's own: in one others can write, the log could be read, swapped
    // or redirected.
    if (carpeta.isEmpty() || !plataforma::CarpetaPropia(carpeta)) carpeta = gTarnel2Sistema().CarpetaTemporal();
    // No usable folder: better no log than one at the root.
    if (carpeta.isEmpty() || !plataforma::CarpetaPropia(carpeta)) return {};
    return plataforma::Ruta(carpeta, QStringLiteral("QVERR.LOG"));
}

int ManejaError(const plataforma::ErrorRegistro& ErrObj, std::optional<int> Botones, std::optional<QString> Rutina) {
    return MostrarYRegistrar(ErrObj, Botones.value_or(plataforma::kBotonesError), Rutina, RutaLogComun(), true);
}
