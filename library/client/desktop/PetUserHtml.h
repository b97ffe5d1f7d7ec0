#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/client/ui/HtmlView.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

// The studio's pet page: shows and hides pets and the own figure, replays and answers pet
// messages, asks whether a figure is shown or busy, confirms deletions and reports a finished
// sign-up. Its window.external is taken from pages of the web host only. Listens to the
// user-interface channel for the confirmations it asked for. Made by its class name "PetUserHtml".
class PetUserHtml : public HtmlView, public IEventHandler {
public:
    // Longest account and nick names taken from the page, in bytes.
    static constexpr size_t kMaxNameBytes = 64;

    PetUserHtml();
    ~PetUserHtml() override;
    std::string_view GetRuntimeClassName() const override { return "PetUserHtml"; }
    // Registers "PetUserHtml" for creation by name (once per process).
    static void RegisterRuntimeClass();

    void OnShowPet(bool show, int32_t userId, const std::string& name);
    void OnShowSelf(int32_t show);
    bool IsUserShow(int32_t userId);
    void OnShowPetItem(int32_t userId, int32_t actionType, int32_t category);
    void OnReplay(int32_t messageId, int32_t extraId, int32_t userId, const std::string& extraText,
                  int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                  const std::string& behaveText);
    int32_t IsUserIdle(int32_t userId);
    void ShowPromptBox(const std::string& text, int32_t time);
    // After the member's OK calls the page's `function` (a plain identifier) on this page only,
    // with `argument` unless it is empty.
    void OnShowDelConfirm(const std::string& caption, const std::string& text, const std::string& function,
                          const std::string& argument);
    void OnReplyPetItem(int32_t extraId, int32_t userId, const std::string& extraText, int32_t interPropId,
                        int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                        const std::string& behaveText);
    void OnSignedUp(const std::string& accountName, const std::string& nickName);

    // OnSignedUp is taken from documents of the web host only.
    // UEC::PetPageConfirmed for this page.
    void Handle(Event* event) override;

    // Letters, digits and "_", not starting with a digit.
    static bool IsPlainIdentifier(const std::string& name);

private:
    uint32_t mSerial;  // tells the confirmations of this page from those of others
};

}  // namespace tavlin
