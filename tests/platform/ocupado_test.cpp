// The one guard against a second call while the first still runs.
#include "platform/ocupado.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using plataforma::Ocupado;

namespace {

// A call that, while it runs, lets `durante` start the same call again (as an event would).
struct Accion {
    bool enCurso = false;
    int corridas = 0;
    std::function<void()> durante;
    bool corre() {
        const Ocupado ocupado(enCurso);
        if (!ocupado.libre()) return false;
        ++corridas;
        if (durante) durante();
        return true;
    }
};

}  // namespace

TEST(Ocupado, LaSegundaLlamadaVuelveEnseguidaYNoSueltaLaMarca) {
    Accion a;
    bool segunda = true;
    a.durante = [&] {
        segunda = a.corre();
        EXPECT_TRUE(a.enCurso);  // the inner call left the mark to the outer one
    };
    EXPECT_TRUE(a.corre());
    EXPECT_FALSE(segunda);
    EXPECT_EQ(a.corridas, 1);
    EXPECT_FALSE(a.enCurso);
    // Free again once the first has ended, also when it ended with an exception.
    a.durante = [] { throw std::runtime_error("falla"); };
    EXPECT_THROW(a.corre(), std::runtime_error);
    EXPECT_FALSE(a.enCurso);
    a.durante = {};
    EXPECT_TRUE(a.corre());
    EXPECT_EQ(a.corridas, 3);
}
