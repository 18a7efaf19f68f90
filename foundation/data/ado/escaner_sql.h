#pragma once
// The one scanner of SQL text: where quoted literals, quoted names and comments begin and end,
// so that keywords are looked for only among the statement's own words.
#include <QString>
#include <QList>
#include <QStringView>
#include <QtCore/qxpfunctional.h>

namespace ado {

// In a mask, what stands for each character of a '…' literal or a "…", […] or `…` name (delimiters
// included), and of a -- or /* */ comment (a line comment's line end is not part of it).
inline constexpr char16_t kMarcaLiteral = 1;
inline constexpr char16_t kMarcaComentario = 2;

// What is still open where a text ends.
enum class AbiertoSql { Nada, Literal, ComentarioLinea, ComentarioBloque };

// `sql` with its literals, names and comments marked as above, positions unchanged. A doubled
// quote inside a '…' literal or a "…" or `…` name, or a doubled ] inside a […] name, does not end it;
// one left open runs to the end of the text, and `abierto` tells which.
QString MascaraSql(const QString& sql, AbiertoSql* abierto = nullptr);

// The same walk without a copy of the text: `marca(desde, hasta, kMarca…)` for each literal, name
// and comment, in order. Returns what is still open where the text ends.
AbiertoSql RecorreSql(QStringView sql, qxp::function_ref<void(qsizetype, qsizetype, char16_t)> marca);

// Whether `sql` holds, outside its literals and names, a form that servers read differently, so
// that no one reading tells where its literals end: a /* inside a block comment (SQL Server nests
// them, SQLite does not), a $$…$$ or $tag$…$tag$ quote or an E'…' literal (PostgreSQL's), a CR
// inside a -- comment (PostgreSQL's comment ends there, SQLite's at the line's end), a q'[…]' or
// nq'[…]' literal (Oracle's).
bool FormaAmbiguaSql(QStringView sql);

// Position of the first `clave` (words separated by one blank, case ignored) written as whole
// words among the statement's own words: never inside a literal, a name or a comment; any blanks
// and comments may stand between its words. With `nivelCero`, only outside parentheses.
// -1 when absent.
qsizetype BuscaClaveSql(const QString& sql, QStringView clave, bool nivelCero = false);

}  // namespace ado
