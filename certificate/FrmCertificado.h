#pragma once
// The assistant window: mode, CUIT, point of sale, the key, request and certificate paths,
// guided help steps, key and request generation, the certificate test and the settings file.
#include "certificate/wsfe/ClienteWSFE.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class EtiquetaClic;
class ImagenClic;
class cFindFiles;
class FrmDescargaOpenSSL;

class FrmCertificado : public QWidget {
    Q_OBJECT
public:
    explicit FrmCertificado(QWidget* padre = nullptr);
    ~FrmCertificado() override;

    // Start sequence; main runs it before showing the window.
    void Form_Load();

    void ChkModo_Click(int indice);
    void MostrarAyuda(int paso, bool ocultar);
    void LblListo_Click();
    void LblCerrarAyuda_Click();
    void CmdBuscarCRT_Click(int indice);
    QString PExaminar(const QString& filtro);
    // False (after telling the user) when the settings file could not be written.
    bool GrabarDatos();
    void CmdAceptar_Click();
    void LeerArhcivoWeb(const QString& carpeta);
    void Timer1_Timer();
    void LblAyuda_Click();
    void PicAux_Click();
    void PicPublicidad_Click();

    // Key and request generation.
    void LblObtenerKey_Click();
    bool GenerarClave(QString& msg, QString& rutaKey, QString& rutaCsr);
    bool ExisteOpenssl(QString& ruta);

    // Certificate test (prueba_certificado.cpp).
    void LblProbarCRT_Click();
    bool CRTValido(int32_t pdv, double cuit, const QString& crt, const QString& key, QString& msg);
    // Makes the client of each certificate test (tests put a recording one).
    FabricaClienteWSFE FabricaCliente = CreaClienteWSFE;

    bool ModoAyuda() const { return ModoAyuda_; }
    const QString& RutaConfiguracion() const { return RutaConfiguracion_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ConstruyeControles();
    // The contents' size, but never more than the screen's free area; kept whole on it. Only
    // when the window first shows and when it moves to another screen.
    void AjustaAPantalla();
    // Maximized, full screen, or a size other than the last fit.
    bool UsuarioDioTamano() const;
    void OcultaTodaLaAyuda();
    // The picture folder (created when missing); empty when it cannot be made.
    QString CarpetaImagenes() const;
    void MuestraImagenAuxiliar();
    // Writes a command file and runs it with /bin/sh in the work folder; true on exit 0.
    // Returns false with `salir` set when the user chose to leave after an error.
    bool EjecutaArchivoComandos(const QString& carpetaTrabajo, const QString& carpetaOpenssl, const QString& nombre,
                                const QByteArray& texto, bool& salir);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QCheckBox* ChkModo[2] = {};
    QLineEdit* TxtCUIT = nullptr;
    QLineEdit* TxtPDV = nullptr;
    QLineEdit* TxtRutaKey = nullptr;
    QLineEdit* TxtRutaCsr = nullptr;
    QLineEdit* TxtRutaCrt = nullptr;
    QLineEdit* TxtWSAA = nullptr;
    QLineEdit* TxtWSFE = nullptr;
    QPushButton* CmdBuscarCRT[2] = {};
    QPushButton* CmdAceptar = nullptr;
    EtiquetaClic* LblObtenerKey = nullptr;
    EtiquetaClic* LblProbarCRT = nullptr;
    EtiquetaClic* LblAyuda = nullptr;
    EtiquetaClic* LblListo = nullptr;
    EtiquetaClic* LblCerrarAyuda = nullptr;
    QFrame* PicAyuda[4] = {};
    QLabel* LblPicAyuda[4] = {};
    ImagenClic* PicPublicidad = nullptr;
    ImagenClic* PicAux = nullptr;
    QScrollArea* area_ = nullptr;  // the contents above the button row
    QWidget* contenido_ = nullptr;
    QSize marco_;            // the window system's frame around the window, once known
    QSize tamanoAjustado_;   // the size of the last fit
    bool ajustada_ = false;  // fitted at its first showing
    QTimer* Timer1 = nullptr;

    QString RutaConfiguracion_;
    bool ModoAyuda_ = false;
    std::unique_ptr<cFindFiles> BuscadorArchivos;
    FrmDescargaOpenSSL* DescargaOpenSSL_ = nullptr;  // made on first use, kept
    bool ocupado_ = false;                           // a generation or a test is running
};
