// The scanner of SQL text: literals, quoted names and comments, and keywords outside them.
#include "foundation/data/ado/escaner_sql.h"

#include <gtest/gtest.h>

using ado::AbiertoSql;

namespace {

// The mask written with L for a literal or name and C for a comment.
QString Marcas(const QString& sql, AbiertoSql* abierto) {
    QString m = ado::MascaraSql(sql, abierto);
    m.replace(QChar(ado::kMarcaLiteral), u'L').replace(QChar(ado::kMarcaComentario), u'C');
    return m;
}

}  // namespace

TEST(EscanerSql, Mascara) {
    const struct {
        const char* sql;
        const char* marcas;
        AbiertoSql abierto;
    } casos[] = {
        {"a 'b''c' d", "a LLLLLL d", AbiertoSql::Nada},
        {"[d'ser] \"x\"\"y\" z", "LLLLLLL LLLLLL z", AbiertoSql::Nada},
        {"a -- d'ser\nb", "a CCCCCCCC\nb", AbiertoSql::Nada},
        {"a /* d'ser */ b", "a CCCCCCCCCCC b", AbiertoSql::Nada},
        {"a 'b -- c' d", "a LLLLLLLL d", AbiertoSql::Nada},
        {"a - b / c", "a - b / c", AbiertoSql::Nada},
        {"a 'bc", "a LLL", AbiertoSql::Literal},
        {"a [bc", "a LLL", AbiertoSql::Literal},
        // Backtick names as SQLite reads them, a doubled backtick inside.
        {"a `b``c` d", "a LLLLLL d", AbiertoSql::Nada},
        {"`x;y` `'` `--c` \"`\"", "LLLLL LLL LLLLL LLL", AbiertoSql::Nada},
        {"'`' `\"` b", "LLL LLL b", AbiertoSql::Nada},
        {"a `bc", "a LLL", AbiertoSql::Literal},
        {"a /* `b */ c", "a CCCCCCCC c", AbiertoSql::Nada},
        // The */ that closes a comment is looked for after its /*: "/*/" leaves it open.
        {"a /*/ b */ c", "a CCCCCCCC c", AbiertoSql::Nada},
        {"a /*/ b", "a CCCCC", AbiertoSql::ComentarioBloque},
        // A doubled ] inside a bracketed name is one ] of the name (SQLite has no such name).
        {"[x]] d'ser] b", "LLLLLLLLLLL b", AbiertoSql::Nada},
        {"[x]]", "LLLL", AbiertoSql::Literal},
        {"a -- bc", "a CCCCC", AbiertoSql::ComentarioLinea},
        {"a /* bc", "a CCCCC", AbiertoSql::ComentarioBloque},
        {"a /* b */ -- c", "a CCCCCCC CCCC", AbiertoSql::ComentarioLinea},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        AbiertoSql abierto = AbiertoSql::Nada;
        EXPECT_EQ(Marcas(QString::fromUtf8(c.sql), &abierto), QString::fromUtf8(c.marcas));
        EXPECT_EQ(abierto, c.abierto);
    }
}

TEST(EscanerSql, ClaveFueraDeLiteralesNombresYComentarios) {
    const struct {
        const char* sql;
        const char* clave;
        bool nivelCero;
        qsizetype posicion;
    } casos[] = {
        {"select * from T order by 1", "order by", false, 16},
        {"select * from T ORDER\n  BY 1", "order by", false, 16},
        {"select * from T order/* x */by 1", "order by", false, 16},
        {"select 'order by' from T", "order by", false, -1},
        {"select [order by] from T", "order by", false, -1},
        {"select \"order by\" from T", "order by", false, -1},
        {"select A -- order by\nfrom T", "order by", false, -1},
        {"select `order by` from T", "order by", false, -1},
        {"select * from t where `--c` is null order by 1", "order by", false, 36},
        {"select A as `'` from T where B <> ' order by ' order by `'`", "order by", false, 47},
        {"select A /* order by */ from T", "order by", false, -1},
        {"select [d'ser] from T order by 1", "order by", false, 22},
        {"select A from T reorder by 1", "order by", false, -1},
        {"select A from T order bye", "order by", false, -1},
        {"select A from T orderby", "order by", false, -1},
        {"select (select B from U order by B) from T", "order by", true, -1},
        {"select (select B from U order by B) from T", "order by", false, 24},
        {"select (x) from T where A=1", "where", true, 18},
        {"select NOWHERE, WHERE_ from T", "where", false, -1},
        {"select Año_where from T", "where", false, -1},
        {"", "where", false, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ado::BuscaClaveSql(QString::fromUtf8(c.sql), QString::fromUtf8(c.clave), c.nivelCero), c.posicion);
    }
}

// Forms that servers read differently, outside literals and names; the same text inside one,
// or a name that merely holds the characters, is read alike everywhere.
TEST(EscanerSql, FormasQueLosServidoresLeenDistinto) {
    const struct {
        const char* sql;
        bool ambigua;
    } casos[] = {
        {"select a /* b /* c */ from T", true},
        {"select a /* b /*/ from T", true},
        {"select a /* b /* c", true},
        {"select a /* b */ from T /* c */", false},
        {"select a /*/ b */ from T", false},
        {"select a /**/ from T", false},
        {"select a -- /* b\nfrom T", false},
        {"select '/* /*' from T", false},
        {"select $$a'b$$ from T", true},
        {"select $q$a'b$q$ from T", true},
        {"select $_1$a$_1$ from T", true},
        {"select ($$) from T", true},
        // PostgreSQL's tags take any character beyond ASCII, a letter or not.
        {"select $t€$a'b$t€$ from T", true},
        {"select $€$a'b$€$ from T", true},
        {"select a$$b, c$d$ from T", false},
        {"select $1, $2 from T", false},
        {"select '$$' as \"$$\", [$q$] from T -- $$", false},
        {"select E'a\\'b' from T", true},
        {"select e'a' from T", true},
        {"select 1E'a' from T", true},
        {"select N'a', x'41', NOMBRE'a' from T", false},
        {"select 'E''x' from T", false},
        // Oracle's q'[…]' and nq'[…]' end at their own bracket and quote.
        {"select q'[it's]' from T", true},
        {"select NQ'{a'b}' from T", true},
        {"select Q'!x!', nq'<y>' from T", true},
        {"select seq'a', eq 'b', q.x'c' from T", false},
        {"select `$$` from T", false},
        // PostgreSQL ends a -- comment at a lone CR too; SQLite only at the line's end.
        {"select a -- b\r' from T\nwhere c = 'd'", true},
        {"select a -- b\r\nfrom T -- c\r", false},
        {"select a from T where b = '\r' -- c", false},
        {"", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ado::FormaAmbiguaSql(QString::fromUtf8(c.sql)), c.ambigua);
    }
}
