// Native wsprintfA: the Windows formatting subset, where %S and %ls take UTF-16
// strings (WCHAR is 16-bit here, unlike wchar_t) and l means 32-bit like LONG.
#include "posix/module.h"

#include <cstdint>
#include <string>

namespace {

// The Windows function never writes more than this many bytes, the NUL included.
constexpr std::size_t outputLimit = 1024;

// One conversion of a format string ("%-08.3lx"): its flags, width, precision and size.
struct Conversion {
    bool left = false;
    bool alternate = false;
    bool zero = false;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    char size = 0;  // 'h', 'l' or '6' for I64
};

// Counts UTF-16 units up to the first NUL or maxUnits, whichever comes first, then converts in two
// passes: one call asks for the UTF-8 byte count and a second fills a string of that size. A
// failed conversion (needed of zero or less) yields an empty string, not an error.
std::string WideToUtf8(const WCHAR* text, std::size_t maxUnits)
{
    std::size_t length = 0;
    while (length < maxUnits && text[length] != 0) ++length;
    if (length == 0) return std::string();
    int needed = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), needed, nullptr, nullptr);
    return out;
}

void Pad(std::string& out, const Conversion& conversion, const std::string& prefix, const std::string& body)
{
    std::size_t used = prefix.size() + body.size();
    // Example: width 8, prefix "0x", body "1f" gives used 4 and fill 4, so "0x1f    " when
    // left-aligned, "0x00001f" with the zero flag and "    0x1f" otherwise; left alignment wins
    // over the zero flag.
    std::size_t fill = conversion.width > used ? conversion.width - used : 0;
    if (conversion.left) {
        out += prefix;
        out += body;
        out.append(fill, ' ');
    } else if (conversion.zero) {
        out += prefix;
        out.append(fill, '0');
        out += body;
    } else {
        out.append(fill, ' ');
        out += prefix;
        out += body;
    }
}

std::string Digits(std::uint64_t value, unsigned base, bool upper, const Conversion& conversion)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // A do-while so that a value of 0 still yields the digit "0".
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    // Precision is a minimum digit count: value 42 with precision 5 becomes "00042".
    if (conversion.hasPrecision && text.size() < conversion.precision)
        text.insert(0, conversion.precision - text.size(), '0');
    return text;
}

}  // namespace

extern "C" int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist)
{
    // The caller's buffer must hold outputLimit bytes; a null format is taken as an empty one.
    if (lpOut == nullptr) return -1;
    std::string out;
    try {
        for (const char* f = lpFmt == nullptr ? "" : lpFmt; *f != 0;) {
            if (*f != '%') {
                out += *f++;
                continue;
            }
            ++f;
            Conversion conversion;
            // Flags may come in any order and repeat. In "%-08.3lx" this loop takes '-' and '0',
            // the next loop takes width 8, then precision 3 and size 'l'.
            for (;; ++f) {
                if (*f == '-') conversion.left = true;
                else if (*f == '#') conversion.alternate = true;
                else if (*f == '0') conversion.zero = true;
                else break;
            }
            for (; *f >= '0' && *f <= '9'; ++f)
                conversion.width = conversion.width * 10 + static_cast<std::size_t>(*f - '0');
            if (*f == '.') {
                conversion.hasPrecision = true;
                // A '.' with no digits after it sets a precision of 0.
                for (++f; *f >= '0' && *f <= '9'; ++f)
                    conversion.precision = conversion.precision * 10 + static_cast<std::size_t>(*f - '0');
            }
            if (*f == 'l' || *f == 'h') {
                conversion.size = *f++;
            } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
                conversion.size = '6';
                f += 3;
            }
            char type = *f;
            // A lone '%' at the end of the format ends the output without writing anything for it.
            if (type == 0) break;
            ++f;
            switch (type) {
            case 'c':
            case 'C': {
                // 'C' is wide unless 'h' narrows it; 'c' is wide only with 'l'. The argument
                // arrives promoted to int, so it is read as int either way.
                bool wide = type == 'C' ? conversion.size != 'h' : conversion.size == 'l';
                int value = va_arg(arglist, int);
                std::string body;
                if (wide) {
                    WCHAR unit[2] = {static_cast<WCHAR>(value), 0};
                    body = WideToUtf8(unit, 1);
                } else {
                    body.assign(1, static_cast<char>(value));
                }
                Pad(out, conversion, "", body);
                break;
            }
            case 's':
            case 'S': {
                bool wide = type == 'S' ? conversion.size != 'h' : conversion.size == 'l';
                // Without a precision the limit is the largest size_t, which lets the scans stop
                // only at the NUL.
                std::size_t limit = conversion.hasPrecision ? conversion.precision : static_cast<std::size_t>(-1);
                std::string body;
                if (wide) {
                    const WCHAR* text = va_arg(arglist, const WCHAR*);
                    body = text == nullptr ? "(null)" : WideToUtf8(text, limit);
                } else {
                    const char* text = va_arg(arglist, const char*);
                    // The precision applies to the substitute as well: "%.3s" of null writes
                    // "(nu".
                    if (text == nullptr) text = "(null)";
                    std::size_t length = 0;
                    while (length < limit && text[length] != 0) ++length;
                    body.assign(text, length);
                }
                if (body.size() > limit) body.resize(limit);
                Pad(out, conversion, "", body);
                break;
            }
            case 'd':
            case 'i': {
                // Without I64 the argument is a 32-bit int, 'l' included. The magnitude is negated
                // as unsigned, so even the most negative 64-bit value converts. Example: -42 with
                // "%05d" gives prefix "-", fill 2 and "-0042".
                std::int64_t value = conversion.size == '6' ? va_arg(arglist, long long) : va_arg(arglist, int);
                std::uint64_t magnitude =
                    value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
                Pad(out, conversion, value < 0 ? "-" : "", Digits(magnitude, 10, false, conversion));
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                std::uint64_t value =
                    conversion.size == '6' ? va_arg(arglist, unsigned long long) : va_arg(arglist, unsigned);
                unsigned base = type == 'u' ? 10 : 16;
                std::string prefix;
                // "%#x" of 0 prints "0" with no prefix.
                if (base == 16 && conversion.alternate && value != 0) prefix = type == 'x' ? "0x" : "0X";
                Pad(out, conversion, prefix, Digits(value, base, type == 'X', conversion));
                break;
            }
            case 'p': {
                auto value = reinterpret_cast<std::uintptr_t>(va_arg(arglist, void*));
                // A separate Conversion forces uppercase digits and a precision of two hex digits
                // per pointer byte, so the caller's precision is ignored while its width and flags
                // still apply through Pad.
                Conversion digits;
                digits.hasPrecision = true;
                digits.precision = 2 * sizeof(void*);
                Pad(out, conversion, "", Digits(value, 16, true, digits));
                break;
            }
            // Any flags or width already parsed are dropped; "%q" writes just "q".
            default:  // "%%" and unknown types copy the character
                out += type;
                break;
            }
            // Stops reading arguments once the output reaches the limit, since anything more would
            // be cut off below.
            if (out.size() >= outputLimit) break;
        }
    } catch (...) {
        // A failed allocation while building the text leaves an empty result rather than a partial
        // one.
        out.clear();
    }
    // Keeps at most 1023 characters so the NUL fits within the 1024-byte limit; the return value
    // counts characters without the NUL.
    if (out.size() > outputLimit - 1) out.resize(outputLimit - 1);
    out.copy(lpOut, out.size());
    lpOut[out.size()] = 0;
    return static_cast<int>(out.size());
}

extern "C" int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...)
{
    va_list arguments;
    va_start(arguments, lpFmt);
    int written = wvsprintfA(lpOut, lpFmt, arguments);
    va_end(arguments);
    return written;
}
