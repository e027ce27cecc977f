#pragma once
// TComponentWatch: whether a component is still there after a call that may
// free it (its own click, a close, a release), made before the call and
// asked after. Code that goes on after such a call touches the component only
// while Alive(). A watch lives on the stack; freeing a component tells the
// watches on it (TComponent's destructor).
class TComponent;

class TComponentWatch {
 public:
  explicit TComponentWatch(const TComponent* Component);
  ~TComponentWatch();
  TComponentWatch(const TComponentWatch&) = delete;
  TComponentWatch& operator=(const TComponentWatch&) = delete;

  bool Alive() const { return Target != nullptr; }
  // Tells every watch on Component that it is gone.
  static void ComponentFreed(const TComponent* Component);

 private:
  const TComponent* Target;
  TComponentWatch* Next = nullptr;
};
