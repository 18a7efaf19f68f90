#pragma once
// Fixture for the installer wizard: a host folder, private temporary and program folders, the
// maker's site on a loopback server, recorded message boxes and the end of the program.
#include "installer/FrmInstaladorExe.h"
#include "installer/busqueda_raices.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "servidor_prueba.h"
#include "tests/support/apoyo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class EntornoInstalador : public ::testing::Test {
protected:
    void SetUp() override;

    QString ruta(const QString& r) const { return raiz.path() + u'/' + r; }
    // Makes a host folder with the main executable and the database list in these spellings.
    QString CreaHost(const QString& nombre, const QString& exe = QStringLiteral("KX555RT.exe"),
                     const QString& bases = QStringLiteral("bases.TXT"));
    template <class T>
    T* hijo(const QString& nombre) const {
        T* w = ventana->findChild<T*>(nombre);
        EXPECT_NE(w, nullptr) << nombre.toStdString();
        return w;
    }
    int pagina() const;
    void clic(const QString& boton) const;
    // Presentation → location with `carpeta` typed → Siguiente.
    void IrADescarga(const QString& carpeta) const;
    // A fresh wizard for MODVENTAS01.EXE, shown, with fresh boxes: one case of a table.
    void VentanaNueva();

    QTemporaryDir raiz;
    std::unique_ptr<pruebas::ServidorPrueba> servidor;
    // Put back after the window and the boxes below have gone.
    pruebas::Restaura termina_{FrmInstaladorExe::FijaGanchoTermina}, raices_{instalador::FijaRaicesBusqueda},
        sitio_{plataforma::FijaSitioWeb}, programa_{plataforma::FijaCarpetaPrograma},
        temporal_{plataforma::FijaCarpetaTemporal}, cacheRed_{plataforma::FijaCarpetaCacheRed};
    pruebas::RestauraEntorno entorno_{"TEMP"};
    std::unique_ptr<pruebas::MensajesGrabados> mensajes;
    std::unique_ptr<FrmInstaladorExe> ventana;
    int terminado = 0;
};
