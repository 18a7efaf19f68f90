#include "certificate/arranque.h"
#include "installer/arranque_instalador.h"
#include "platform/idioma.h"
#include "platform/mensajes.h"
#include "platform/rutas.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("certificado"));
    // Without the translation installed, Qt's own texts stay in English.
    plataforma::CargaTraduccionQt();
    // Settings and lists live in the program's folder: without one nothing could be kept.
    QString motivo;
    if (plataforma::CarpetaPrograma(&motivo).isEmpty()) {
        plataforma::MsgBox(QStringLiteral("No hay una carpeta donde guardar los datos del programa.\r\n") + motivo,
                           plataforma::vbCritical, QStringLiteral("Aviso al Operador"));
        return 1;
    }
    // The program's form table: the module installer wizard first when asked for, otherwise
    // the certificate assistant.
    if (QCoreApplication::arguments().contains(QStringLiteral("--instalador")))
        return instalador::Arranca(app, QStringLiteral("MODVENTAS01.EXE"));
    return certificado::Arranca(app);
}
