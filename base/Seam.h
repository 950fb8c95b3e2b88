// A process-wide interface that tests can replace: calls go to the system's own
// implementation unless another one is installed. Install only while no other thread
// uses the interface; the pointer itself is atomic so a reader never sees it torn.
#pragma once

#include <atomic>

namespace base {

template <class Interface>
class Seam {
public:
    using SystemImplementation = Interface& (*)();

    // constexpr, so a namespace-scope seam is ready before any static constructor runs.
    constexpr explicit Seam(SystemImplementation system) : system_(system) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    Interface& Get() const {
        Interface* installed = installed_.load();
        return installed ? *installed : system_();
    }
    // Null goes back to the system's implementation.
    void Install(Interface* implementation) { installed_.store(implementation); }

private:
    SystemImplementation system_;
    std::atomic<Interface*> installed_{nullptr};
};

// Installs an implementation through the seam's setter for as long as it lives.
template <class Interface, void (*Install)(Interface*)>
class ScopedSeam {
public:
    explicit ScopedSeam(Interface& implementation) { Install(&implementation); }
    ~ScopedSeam() { Install(nullptr); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;
};

}  // namespace base
