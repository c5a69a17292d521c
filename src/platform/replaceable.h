// The accessor pair of a platform interface: the one in use is a test's
// replacement when one is in place, else the system's own.
#pragma once

template <typename Interface, Interface& (*System)()>
class Replaceable {
public:
    static Interface& Current() { return replacement_ ? *replacement_ : System(); }
    static Interface* Set(Interface* replacement) {
        Interface* previous = &Current();
        replacement_ = replacement;
        return previous;
    }

private:
    static inline Interface* replacement_ = nullptr;
};
