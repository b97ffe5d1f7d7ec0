#pragma once

#include <cstdint>
#include <string>

#include "library/client/ui/HtmlView.h"
#include "library/client/ui/NavigateStrategyBase.h"

namespace tavlin {

// The news page of the studio's information tab. Its window.external offers
// OnOpenAnimationScript(mediaId), which queues UEC::LoadScprit for the next tick; the main window
// then opens the movie tab with that script. Made by its class name "InformationHtml".
class InformationHtml : public HtmlView {
public:
    InformationHtml();
    std::string_view GetRuntimeClassName() const override { return "InformationHtml"; }
    // Registers "InformationHtml" for creation by name (once per process).
    static void RegisterRuntimeClass();

    void OnOpenAnimationScript(int32_t mediaId);
};

// What the sign-up page tells the window that shows it (the upload form).
class ISignUpOwner {
public:
    virtual ~ISignUpOwner() = default;
    // The page has arrived: the guest notice can go.
    virtual void HideSignUpPrompt() = 0;
    // The guest signed up (true): the owner shows its form again and goes on.
    virtual void ResumeAfterSignUp(bool signedUp) = 0;
};

// The sign-up page shown to a guest who wants to upload. Its window.external offers
// OnSignedUp(account, nickName), which makes the guest a member of that account and name, tells
// the user-information panel the name (LEC::NickNameChanged) and resumes the owner, and
// OnAlert(text), a modal prompt over the page. Frees itself with its window.
class SignUpHtml : public HtmlView {
public:
    // Longest account and nick names taken from the page, in bytes.
    static constexpr size_t kMaxNameBytes = 64;

    SignUpHtml();
    std::string_view GetRuntimeClassName() const override { return "SignUpHtml"; }

    // A child page of the parent; the owner is told of the page's progress and outlives the page.
    bool Create(const win::RECT& rect, ui::Wnd* parent, ISignUpOwner* owner);

    void OnSignedUp(const std::string& account, const std::string& nickName);
    void OnAlert(const std::string& text);

private:
    class Events : public NavigateStrategyBase {
    public:
        explicit Events(SignUpHtml& view) : mView(view) {}
        void OnDocumentComplete(const std::string& url) override;
        void OnNavigateError(const std::string& url) override;

    private:
        SignUpHtml& mView;
    };

    Events mEvents{*this};
    ISignUpOwner* mOwner = nullptr;
};

}  // namespace tavlin
