// State texts come from hosts, preset files and other instances: any bytes must either be refused without
// touching a value, or read into values within their ranges that the writer then reproduces exactly.
#include "plugin/state_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kLabels[] = {"Now", "Next Bar"};

const zel::ParamDescriptor kParams[] = {
    {.id = 0, .key = "depth", .kind = zel::ParamKind::Percent, .min = 0, .max = 100, .defaultValue = 100},
    {.id = 1,
     .key = "switch",
     .kind = zel::ParamKind::Choice,
     .min = 0,
     .max = 1,
     .defaultValue = 1,
     .labels = kLabels,
     .labelCount = 2},
    {.id = 2,
     .key = "speed",
     .kind = zel::ParamKind::Hertz,
     .min = 0.05,
     .max = 20,
     .defaultValue = 1,
     .logarithmic = true},
    {.id = 3, .key = "delta", .kind = zel::ParamKind::Toggle, .min = 0, .max = 1, .defaultValue = 0},
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkRanges(const zel::ParamValues& values) {
    for (const zel::ParamDescriptor& d : kParams) {
        const double v = values.paramValue(d.id);
        check(v >= d.min && v <= d.max);
        if (d.stepped())
            check(v == static_cast<double>(static_cast<int64_t>(v)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zel::ParamValues values(kParams);
    values.setParamValue(0, 42);
    const std::string before = zel::writeStateText(values);
    std::vector<zel::NumberEntry> numbers{{"untouched", 1}};
    std::vector<zel::TextEntry> texts;
    if (!zel::readStateText(text, values, numbers, &texts)) {
        check(zel::writeStateText(values) == before);
        check(numbers.size() == 1 && numbers[0].key == "untouched");
        check(texts.empty());
        return 0;
    }
    checkRanges(values);
    for (const zel::NumberEntry& n : numbers)
        check(n.value == n.value); // never NaN; infinities stay for their owner to clamp

    const std::string written = zel::writeStateText(values, numbers, texts);
    zel::ParamValues again(kParams);
    std::vector<zel::NumberEntry> numbersAgain;
    std::vector<zel::TextEntry> textsAgain;
    check(zel::readStateText(written, again, numbersAgain, &textsAgain));
    check(zel::writeStateText(again, numbersAgain, textsAgain) == written);

    // The escaped form of any text holds no line feed and reads back without its carriage returns.
    const std::string escaped = zel::escapeStateText(text);
    check(escaped.find('\n') == std::string::npos);
    std::string withoutReturns;
    for (char c : text)
        if (c != '\r')
            withoutReturns.push_back(c);
    check(zel::unescapeStateText(escaped) == withoutReturns);
    return 0;
}
