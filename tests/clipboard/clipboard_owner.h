#pragma once
// Another program on the test's X server that holds the CLIPBOARD selection and answers requests for it the
// way desktop programs do. It answers only when `serve` runs, so a test decides when the answer arrives.
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace zel::test {

class ClipboardOwner final {
public:
    // `types`: the selection's targets besides TARGETS, as atom names ("UTF8_STRING", "image/png"...); every
    // one of them is answered with `text`. `inParts`: the answer only announces the text's size and would
    // send it in parts, as owners do with large texts (the parts never come).
    ClipboardOwner(std::string text, std::vector<std::string> types, bool inParts = false);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Whether the server now names this client the selection's owner.
    bool owns() const;
    // Answers every request that has come in.
    void serve();
    // The targets asked for so far, TARGETS included, in order.
    const std::vector<std::string>& requests() const { return asked; }

private:
    void answer(unsigned long requestor, unsigned long selection, unsigned long target,
                unsigned long property, unsigned long time);

    std::string text;
    bool inParts;
    std::vector<unsigned long> typeAtoms;
    std::vector<std::string> asked;
    _XDisplay* display = nullptr;
    unsigned long window = 0;
    unsigned long clipboard = 0;
    unsigned long targets = 0;
    unsigned long incremental = 0;
};

// How many windows on the test's X server carry the property `name` (an atom name).
int windowsWithProperty(const char* name);

} // namespace zel::test
