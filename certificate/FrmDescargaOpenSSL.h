#pragma once
// Dialog shown when no OpenSSL folder was found: the user gives the folder, or downloads and
// starts the installer. Kept alive between showings; the caller reads oAceptar and oRutaSSL.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class DescargaPorPartes;

class FrmDescargaOpenSSL : public QDialog {
    Q_OBJECT
public:
    explicit FrmDescargaOpenSSL(QWidget* padre = nullptr);
    ~FrmDescargaOpenSSL() override;

    // Resets oAceptar, then shows the dialog modally.
    int exec() override;

    QString oRutaSSL;
    bool oAceptar = false;

    // Where the installer is saved: TEMP + installer name; the private temporary folder when
    // TEMP is blank or others can write in it. Empty when there is no such folder (`error` says
    // why).
    static QString RutaInstalador(QString* error = nullptr);

public Q_SLOTS:
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    void CmdExaminar_Click();
    void CmdDescargar_Click();
    // Close box and Escape act as CmdCancelar.
    void reject() override;

private:
    void alTerminarDescarga(bool ok, const QString& descripcion);
    void habilitaBotones(bool si);

    QLabel* Label2_ = nullptr;
    QLineEdit* TxtRUta_ = nullptr;
    QPushButton* CmdExaminar_ = nullptr;
    QLabel* LblProceso_ = nullptr;
    QProgressBar* ProgressBar1_ = nullptr;
    QPushButton* CmdAceptar_ = nullptr;
    QPushButton* CmdDescargar_ = nullptr;
    QPushButton* CmdCancelar_ = nullptr;
    DescargaPorPartes* Inet1_ = nullptr;
};
