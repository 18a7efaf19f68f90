#pragma once
// The utility library's services: text helpers, the error dialog, the temporary folder and the
// document opener.
#include "platform/errores.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class QWidget;

// Stateless: a private instance is as good as the shared one.
class Tarnel2Utilidades {
public:
    // One trailing "/" (all trailing "/" and "\" removed first).
    QString AgregaBarra(const QString& t) const;
    // Removes every occurrence of each given character.
    QString LimpiaCaracteres(const QString& t, const QString& c1, const QString& c2 = {}, const QString& c3 = {}) const;
    // Plain, case-sensitive replacement; an empty `buscar` changes nothing.
    QString ReemplazaTexto(const QString& t, const QString& buscar, const QString& poner) const;
    // Replaces the table name as a whole identifier ignoring case, also after "@Admin_".
    QString ReemplazaTabla(const QString& sql, const QString& vieja, const QString& nueva) const;
    // "," or "." as decimal mark (the rightmost of the two); "$" and blanks ignored; 4 decimals.
    // Text that is not a number gives 0.
    double TextoAMoneda(const QString& t) const;
    // TextoAMoneda rounded half to even, kept within 32 bits.
    int32_t TextoAEntero(const QString& t) const;
    // Null or invalid becomes an empty text; anything else is returned as it is.
    QVariant ValorCampo(const QVariant& v) const;
    // The value as text without trailing blanks, cut to `n` characters when n >= 0.
    QString TextoRecortado(const QVariant& v, int n = -1) const;
    // Line ends and tabs become blanks; longer than n gives the first n-3 characters + "...".
    QString AcortaTexto(const QString& t, int n) const;
    // Runs of non-blank characters.
    int CuentaPalabras(const QString& t) const;
    void PreparaFormulario(QWidget* w, bool b) const;
    // "B64:" + Base64 of the Windows-1252 bytes; any other text stands as it is. This only keeps
    // passwords from being read at a glance: it is no protection. Passwords that other programs
    // stored in their own scheme are read as written.
    QString DecodificaTexto(const QString& s) const;
    QString CodificaTexto(const QString& s) const;
    // The common error box (its default buttons, no routine) with its log line; returns the answer.
    int MuestraError(const plataforma::ErrorRegistro& e) const;
};
Tarnel2Utilidades& gTarnel2Utilidades();

class Tarnel2Sistema {
public:
    // The user's private temporary folder ("" when none can be made safe; `error` then says why).
    QString CarpetaTemporal(QString* error = nullptr) const;
    // TEMP when it is a folder of the user's own, else CarpetaTemporal: what is written there
    // and read back or run must not be swappable by others.
    QString CarpetaTemporalPropia(QString* error = nullptr) const;
    // Opens a file or address with its program. Only `destino` is used: the show mode cannot be
    // honoured here. False when nothing could open it.
    bool AbreDocumento(int hwnd, const QString& operacion, const QString& destino, const QString& parametros,
                       const QString& carpeta, int mostrar) const;
};
Tarnel2Sistema& gTarnel2Sistema();

// Test seam: sees every AbreDocumento call as made (quotes included) and answers it.
using GanchoAbreDocumento = std::function<bool(const QString& destino, int mostrar)>;
void FijaGanchoAbreDocumento(GanchoAbreDocumento g);
