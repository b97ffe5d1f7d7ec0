#pragma once

namespace tavlin {

// One step of a chain of steps that may each take several ticks. A started step ends by calling
// Finish (the next step starts) or Abort (this step and every later one are cancelled) on itself,
// now or in a later tick. Ended steps are deleted on the next tick, never while one of their
// methods runs; a chain that is never started leaves its steps to whoever made them. Main thread.
class Performer {
public:
    Performer() = default;
    Performer(const Performer&) = delete;
    Performer& operator=(const Performer&) = delete;
    virtual ~Performer() = default;

    virtual void Perform() = 0;
    virtual void OnAbort() {}
    virtual void OnDone() {}

    Performer* GetNext() const { return mNext; }

protected:
    // OnDone, then Perform of the next step; nothing may touch this step afterwards.
    void Finish();
    // OnAbort of this step and of every later one, in chain order.
    void Abort();

private:
    friend class PerformerChain;
    Performer* mNext = nullptr;
};

// Links steps; it neither owns nor deletes them.
class PerformerChain {
public:
    // Appends the step and returns it.
    Performer* Append(Performer* step);
    // Performs the first step; nothing for an empty chain.
    void Start();

private:
    Performer* mHead = nullptr;
    Performer* mTail = nullptr;
};

}  // namespace tavlin
