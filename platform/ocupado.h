#pragma once
// "A second call while one is running returns at once", written one way for every window.
namespace plataforma {

// Takes `marca` for as long as it lives. A call started from the first one's events (a second
// click, a timer, a nested event loop) finds the mark taken: libre() is false and it returns at
// once, leaving the mark to its owner.
//     const plataforma::Ocupado ocupado(enCurso_);
//     if (!ocupado.libre()) return;
class Ocupado {
public:
    explicit Ocupado(bool& marca) noexcept : marca_(marca), libre_(!marca) { marca_ = true; }
    ~Ocupado() {
        if (libre_) marca_ = false;
    }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

    bool libre() const noexcept { return libre_; }

private:
    bool& marca_;
    bool libre_;
};

}  // namespace plataforma
