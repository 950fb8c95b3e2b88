#include "core/worker/UnitWlanText.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    }

    bool Literal(std::string_view lit) {
        if (text_.substr(pos_, lit.size()) != lit) return false;
        pos_ += lit.size();
        return true;
    }

    // A run of non-blanks after optional blanks, at most `max` characters long.
    bool Word(size_t max, std::string_view& word) {
        SkipBlanks();
        size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        word = text_.substr(start, pos_ - start);
        return !word.empty() && word.size() <= max;
    }

    // Optional blanks, optional sign, at least one digit. Keeps the value modulo 2^32,
    // which keeps its low 8 bits right however long the digit run is.
    bool Number(uint32_t& value) {
        SkipBlanks();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) negative = text_[pos_++] == '-';
        size_t start = pos_;
        uint32_t v = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            v = v * 10u + static_cast<uint32_t>(text_[pos_] - '0');
            ++pos_;
        }
        if (pos_ == start) return false;
        value = negative ? 0u - v : v;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

bool ParseUnitWlanText(std::string_view text, UnitWlanValues& out) {
    Reader r(text);
    std::string_view mode;
    uint32_t mainChannel = 0, subChannel = 0, rssi = 0;
    if (!r.Literal("WLANMODE=") || !r.Word(kUnitWlanModeMax, mode)) return false;
    r.SkipBlanks();
    if (!r.Literal("MAINCHAN=") || !r.Number(mainChannel)) return false;
    r.SkipBlanks();
    if (!r.Literal("SUBCHAN=") || !r.Number(subChannel)) return false;
    r.SkipBlanks();
    if (!r.Literal("RSSI=") || !r.Number(rssi)) return false;
    out.apMode = mode == "AP" ? 1 : 0;
    out.mainChannel = static_cast<uint8_t>(mainChannel);
    out.subChannel = static_cast<uint8_t>(subChannel);
    out.rssi = static_cast<uint8_t>(rssi);
    return true;
}
