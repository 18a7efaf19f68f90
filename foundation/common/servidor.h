#pragma once
// The server name inside a server text, and the host server's date.
#include <QDateTime>
#include <QString>
#include <optional>

// When set, FechaServidor falls back to the configured FECHAOPERHASTA; nothing here sets it.
extern bool gUsaFechaOper;

// The text after the first "/" (or all of it), cut before the first ":". Nothing is trimmed.
QString ExtraeServidor(const QString& Texto);
// The host server's date and time to the second; without a usable server (gDB closed, or not
// SQL Server), the configured date when gUsaFechaOper asks for it, else the clock. Never shows
// a message.
QDateTime FechaServidor();
class DB_Dll;
// Whether the instance's connection goes to SQL Server: its provider names it, or an ODBC
// connection (MSDASQL) names SQL Server's driver or FreeTDS (a path by its file name).
bool EsConexionSqlServer(DB_Dll& db);
// A date text in the day-first forms the host writes (d/M/yyyy, d-M-yyyy, d.M.yyyy, yyyy-M-d,
// each optionally followed by H:mm[:ss]); blanks around are allowed.
std::optional<QDateTime> LeeFechaTexto(const QString& texto);
