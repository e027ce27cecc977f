#pragma once
// GTK's file chooser dialog behind TBackend::OpenFileChooser: opened without
// waiting, reporting through the request's events from GTK's signals while
// the program's own loop pumps GTK. Used by the GTK back end only.
#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "platform/backend/FileChooser.h"

struct TGtkChooser;

class TGtkFileChoosers {
 public:
  TGtkFileChoosers();
  ~TGtkFileChoosers();
  TFileChooserId Open(GtkWindow* Parent, const TFileChooserRequest& Request, TFileChooserEvents Events);
  TFileChooserState State(TFileChooserId Id);
  void Move(TFileChooserId Id, const RECT& Rect);
  void SetFolder(TFileChooserId Id, const std::string& Folder);
  void SetName(TFileChooserId Id, const std::string& Name);
  void SetCombo(TFileChooserId Id, const std::vector<std::u16string>& Items, int Index);
  void RefreshPreview(TFileChooserId Id);
  void SetPreviewScroll(TFileChooserId Id, int Max, int Page, int Position);
  void Hold(TFileChooserId Id, bool Held);
  void Close(TFileChooserId Id);

 private:
  TGtkChooser* Get(TFileChooserId Id);
  std::map<TFileChooserId, std::unique_ptr<TGtkChooser>> Choosers;
  TFileChooserId NextId = 1;
};
