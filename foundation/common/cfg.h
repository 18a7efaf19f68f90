#pragma once
// Configuration rows of the host and statistics databases: reading and writing one key.
#include <QString>
#include <QVariant>

// The configuration table; blank means "TA_CONFIGURACION" (the readers set it so).
extern QString gTablaCfg;

// The key's value from the host database (gDB): "" while gDB is closed (ValorAux untouched),
// " " when the key has no row (ValorAux ""). Errors go to the common box, routine "Cfg".
QString Cfg(const QString& Clave, QString& ValorAux);
QString Cfg(const QString& Clave);
// The same without any box: a key that cannot be read gives an empty text.
QString CfgSinMensajes(const QString& Clave);
// The same on the statistics database (gDBAux), without the open-connection test.
QString CfgQV(const QString& Clave, QString& ValorAux);
QString CfgQV(const QString& Clave);
// Inserts or updates the key's row in gDBAux: the whole row or nothing, never reported.
// The key is stored trimmed and upper-case and found ignoring case; an empty ValorAux
// leaves the stored one.
void GrabaCfgQV(const QString& Clave, const QVariant& Valor, const QString& ValorAux, bool PoliticaNegocio,
                const QString& Grupo, bool RecortaValor);
