#pragma once
// The lookup's statements: the definition file, the SELECT built from a name, and the search
// filters the windows add to it. Plain text logic, no window and no database.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace consultas {

// One record of the lookup definition file, its fields cleaned and trimmed.
struct MascaraConsulta {
    QString NombreTabla;
    QString ListaCampos;
    QString FiltroTabla;
};

inline constexpr int kLargoRegistroMascara = 1202;

// Cuts one record (shorter input is padded with NUL) at its offsets, decoding each field as
// Windows-1252. Characters 0 and 255 are removed from all three text fields.
MascaraConsulta LeeRegistroMascara(QByteArrayView registro);
// The first record whose name equals `tabla` (blanks trimmed, case ignored); nothing when
// the file is missing, unreadable or has no such record. A short last record is examined too.
std::optional<MascaraConsulta> BuscaMascara(const QString& ruta, const QString& tabla);

// The row limit from the "TopConsArt" text: 1000 unless a whole number 1..2147483647.
int LimiteFilas(const QString& topConsArt);

struct EntradaConsulta {
    QString sql;            // a statement or a table/view name
    QString where;          // the caller's condition
    QString campoBusqueda;  // the caller's search column
    QString sentenciaOpcional;
    int limite = 1000;
    bool usarMascaras = false;
};

struct SalidaConsulta {
    enum Tipo { Mostrar, Rechazada, NombreInvalido } tipo = Mostrar;
    QString sql;
    QString where;          // written back to the caller
    QString campoBusqueda;  // written back to the caller
};

// Builds the lookup statement. `buscaMascara` gives the definition record of a name (nothing
// when there is none), `camposDe` the field names the probe statement returns (nothing when it
// failed). The caller's statement, Where and SentenciaOpcional are SQL written by the calling
// program and go in as they are: never pass a user's text through them. A definition record's
// filter wins over the caller's Where.
SalidaConsulta ArmaSentencia(const EntradaConsulta& e,
                             const std::function<std::optional<MascaraConsulta>(const QString&)>& buscaMascara,
                             const std::function<std::optional<QStringList>(const QString&)>& camposDe);

// Whether the list window sorts its rows itself: only when the statement has no ORDER BY at any
// depth (one inside a literal, a name or a comment does not count).
bool OrdenaLaLista(const QString& sql);

// A field name as the filter writes it: a plain name as it is, any other in brackets (in double
// quotes when it holds a "]"), so no character of it can end a literal or start a comment.
QString NombreCampoSql(const QString& campo);

// A user's search text made safe inside a '…' literal: apostrophes doubled, control
// characters removed, a backslash (an escape to some servers) made the one-character wildcard.
// LIKE wildcards stay.
QString TextoLiteral(const QString& texto);

// The list window's F5 filter. The statement's own ORDER BY, GROUP BY and WHERE are found with
// the data layer's scanner of SQL text. A statement whose part before them is left open in a
// literal or a quoted name gets no filter (`sql` comes back as it was); one that holds a form
// servers read differently (ado::FormaAmbiguaSql) gets none either, and says so in `ambigua`.
struct FiltroLista {
    QString sql;      // the new statement
    QString sqlBase;  // the statement without its tail
    QString sqlCola;  // "order by …" or "group by …" tail
    QString texto;    // what the box shows just before it is emptied
    bool ambigua = false;
};
FiltroLista ArmaFiltroLista(const QString& sql, const QString& sqlBase, const QString& campo, const QString& texto,
                            bool usaLike);

// The tree window's F5 filter on Descripcion, put where the list's goes.
FiltroLista ArmaFiltroArbol(const QString& sql, const QString& sqlBase, const QString& texto);

}  // namespace consultas
