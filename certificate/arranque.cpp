#include "certificate/arranque.h"

#include "certificate/FrmCertificado.h"

#include <QApplication>

namespace certificado {

int Arranca(QApplication& app) {
    FrmCertificado ventana;
    // Loaded first, so its progress window shows before the window itself.
    ventana.Form_Load();
    ventana.show();
    return app.exec();
}

}  // namespace certificado
