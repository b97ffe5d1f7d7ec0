#include "library/client/desktop/PetUserHtml.h"

#include <atomic>

#include "platform/ui/RuntimeClass.h"

namespace tavlin {

namespace {

uint32_t NextSerial() {
    static std::atomic<uint32_t> serial{0};
    return ++serial;
}

}  // namespace

PetUserHtml::PetUserHtml() : mSerial(NextSerial()) {}

PetUserHtml::~PetUserHtml() = default;

void PetUserHtml::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("PetUserHtml", [] { return std::make_unique<PetUserHtml>(); });
}

void PetUserHtml::OnShowPet(bool, int32_t, const std::string&) {}
void PetUserHtml::OnShowSelf(int32_t) {}
bool PetUserHtml::IsUserShow(int32_t) { return false; }
void PetUserHtml::OnShowPetItem(int32_t, int32_t, int32_t) {}
void PetUserHtml::OnReplay(int32_t, int32_t, int32_t, const std::string&, int32_t, int32_t, int32_t, int32_t,
                           const std::string&) {}
int32_t PetUserHtml::IsUserIdle(int32_t) { return 0; }
void PetUserHtml::ShowPromptBox(const std::string&, int32_t) {}
void PetUserHtml::OnShowDelConfirm(const std::string&, const std::string&, const std::string&, const std::string&) {}
void PetUserHtml::OnReplyPetItem(int32_t, int32_t, const std::string&, int32_t, int32_t, int32_t, int32_t,
                                 const std::string&) {}
void PetUserHtml::OnSignedUp(const std::string&, const std::string&) {}
void PetUserHtml::Handle(Event*) {}

bool PetUserHtml::IsPlainIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace tavlin
