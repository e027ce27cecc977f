// GTK's file chooser dialog, opened without waiting and reporting by signals.
#include "platform/backend/gtk/GtkFileChooser.h"

#include <unistd.h>

#include <algorithm>

#include "platform/nls/CodePages.h"

// All state of one dialog. Its address is the user data of the signal handlers, so it must stay at
// one place in memory from Open until Close has destroyed the dialog.
struct TGtkChooser {
  TFileChooserId Id = 0;
  GtkWidget* Dialog = nullptr;
  TFileChooserRequest Request;
  TFileChooserEvents Events;
  // Borrowed from the dialog, which owns them once added. They stand in the order of
  // Request.Filters, so a position here is the filter index the program knows.
  std::vector<GtkFileFilter*> Filters;
  GtkWidget* Preview = nullptr;
  // Owned here and freed in Close. PaintPreviewOf fills it and OnPreviewDraw copies it to the
  // screen; null when no preview was asked for.
  cairo_surface_t* PreviewPixels = nullptr;
  GtkWidget* Combo = nullptr;
  GtkWidget* Check = nullptr;
  GtkWidget* PreviewChoices = nullptr;
  GtkAdjustment* PreviewScroll = nullptr;  // of the scroll bar beside the preview
  bool SettingScroll = false;              // the program moves the bar
  // The path last given to PaintPreviewOf, kept so that RefreshPreview can paint the same file
  // again.
  std::string PreviewedFile;
  GtkWidget* Question = nullptr;  // the replace question while it is up
  // Cleared by Finish and by Close. The handlers test it before they report, so a finished chooser
  // sends no more events.
  bool Open = true;
  TFileChooserState Result;  // once finished
  // The last known place, compared with the new one in OnChooserConfigure to tell a real move from
  // a repeated event.
  RECT Rect{};
  // The last filter reported to the program, and the answer of CurrentFilter when GTK's filter is
  // none of ours.
  int FilterIndex = 0;
};

namespace {

// Takes over a string that GLib allocated: copies it, frees it, and turns null into an empty
// string.
std::string TakeString(gchar* S) {
  std::string out = S ? S : "";
  g_free(S);
  return out;
}

// GTK calls this for a file in the list while the filter is in force. Data is the filter's own
// pattern list, made in Open; a file without a display name does not match.
gboolean FilterMatches(const GtkFileFilterInfo* Info, gpointer Data) {
  const auto* patterns = static_cast<const std::vector<std::string>*>(Data);
  if (!Info->display_name) return FALSE;
  return FileFilterMatches(*patterns, Info->display_name) ? TRUE : FALSE;
}

// A caption with "&" before its access key in GTK's form ("_"); "&&" is a
// plain "&". Captions already in GTK's form stay as they are.
std::string Mnemonic(const std::u16string& Caption) {
  const std::string text = WideToUtf8(Caption);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An "&" with nothing after it falls through and is copied as it is. "&Open" becomes "_Open"
    // and "A&&B" becomes "A&B". Working on bytes is enough, since "&" cannot occur inside a longer
    // UTF-8 sequence.
    if (text[i] == '&' && i + 1 < text.size()) {
      out += text[i + 1] == '&' ? "&" : "_";
      // Steps over the second "&", which would otherwise be read as the start of an access key.
      if (text[i + 1] == '&') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Given to GTK with the pattern list and called when the filter goes away; the counterpart of the
// new in Open.
void FreePatterns(gpointer Data) { delete static_cast<std::vector<std::string>*>(Data); }

// Finds the index by comparing pointers. When GTK has no filter set or one not in the list, the
// last known index stands.
int CurrentFilter(TGtkChooser& C) {
  GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(C.Dialog));
  auto it = std::find(C.Filters.begin(), C.Filters.end(), f);
  return it == C.Filters.end() ? C.FilterIndex : static_cast<int>(it - C.Filters.begin());
}

// The chosen files now: the highlighted ones, or a name typed for saving.
std::vector<std::string> CurrentFiles(TGtkChooser& C) {
  std::vector<std::string> files;
  GtkFileChooser* fc = GTK_FILE_CHOOSER(C.Dialog);
  if (C.Request.Save) {
    std::string name = TakeString(gtk_file_chooser_get_filename(fc));
    // The extension is added here and not at the end, so that the existence test, the replace
    // question and the result all speak of the same path.
    if (!name.empty()) files.push_back(WithDefaultExtension(name, SaveTypeExtension(C.Request, CurrentFilter(C))));
    return files;
  }
  // Both the list and its strings belong to the caller: TakeString frees the strings, g_slist_free
  // only the links.
  GSList* list = gtk_file_chooser_get_filenames(fc);
  for (GSList* i = list; i; i = i->next) files.push_back(TakeString(static_cast<gchar*>(i->data)));
  g_slist_free(list);
  return files;
}

// Reads the widgets as they stand now. Where a widget was not made, the value from the request is
// handed back unchanged; a combo box with nothing selected gives -1.
TFileChooserState Snapshot(TGtkChooser& C) {
  TFileChooserState s;
  s.Files = CurrentFiles(C);
  s.Folder = TakeString(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(C.Dialog)));
  s.FilterIndex = CurrentFilter(C);
  s.Rect = C.Rect;
  s.ComboIndex = C.Combo ? gtk_combo_box_get_active(GTK_COMBO_BOX(C.Combo)) : C.Request.ComboIndex;
  s.Checked = C.Check ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(C.Check)) : C.Request.Checked;
  s.PreviewChoice =
      C.PreviewChoices ? gtk_combo_box_get_active(GTK_COMBO_BOX(C.PreviewChoices)) : C.Request.PreviewChoice;
  return s;
}

// Ends the chooser once; a second call does nothing. The dialog is only hidden here and lives
// until Close. The callback comes last, when Result is complete, so State gives the final answer
// when called from inside it.
void Finish(TGtkChooser& C, bool Accepted) {
  if (!C.Open) return;
  C.Result = Snapshot(C);
  // A cancel drops the files only; folder, filter, place and the extra choices are still reported.
  if (!Accepted) C.Result.Files.clear();
  // Cleared before hiding, so that signals raised by the hiding are not passed on as the user's
  // doings.
  C.Open = false;
  gtk_widget_hide(C.Dialog);
  if (C.Events.Finished) C.Events.Finished(Accepted);
}

void OnReplaceAnswer(GtkDialog* Question, gint Response, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  // Forgotten before it is destroyed, so that Close does not destroy it a second time and a new
  // question can be asked.
  c.Question = nullptr;
  gtk_widget_destroy(GTK_WIDGET(Question));
  // With "No", or when the box is closed, the chooser simply stays open for another name.
  if (Response == GTK_RESPONSE_YES) Finish(c, true);
}

// Asks whether Path may be replaced, without waiting: the program's loop
// goes on meanwhile, and "Yes" finishes the chooser.
void AskReplace(TGtkChooser& C, const std::string& Path) {
  // One question at a time: TellMissing uses the same field, so neither box can come up over the
  // other.
  if (C.Question) return;
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  // "/home/u/a.txt" gives "a.txt".
  const std::string name = Path.substr(Path.rfind('/') + 1);
  C.Question = gtk_message_dialog_new(GTK_WINDOW(C.Dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                      GTK_BUTTONS_YES_NO, "%s already exists.\nDo you want to replace it?",
                                      name.c_str());
  // Enter pressed without thought keeps the existing file.
  gtk_dialog_set_default_response(GTK_DIALOG(C.Question), GTK_RESPONSE_NO);
  g_signal_connect(C.Question, "response", G_CALLBACK(OnReplaceAnswer), &C);
  gtk_widget_show(C.Question);
}

// Whatever the answer, the message just goes away and the user is back in the chooser.
void OnMissingAnswer(GtkDialog* Message, gint, gpointer Data) {
  static_cast<TGtkChooser*>(Data)->Question = nullptr;
  gtk_widget_destroy(GTK_WIDGET(Message));
}

// Says that Path does not exist; the chooser stays open.
void TellMissing(TGtkChooser& C, const std::string& Path) {
  if (C.Question) return;
  C.Question = gtk_message_dialog_new(GTK_WINDOW(C.Dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                      "%s\nThe file was not found. Check the name and try again.", Path.c_str());
  g_signal_connect(C.Question, "response", G_CALLBACK(OnMissingAnswer), &C);
  gtk_widget_show(C.Question);
}

// Decides what a button press leads to. Any response but accept is a cancel, which covers Escape
// and the window's close button. An accept passes the tests in order, and each one that fails
// returns with the dialog still open.
void OnResponse(GtkDialog*, gint Response, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (Response != GTK_RESPONSE_ACCEPT) {
    Finish(c, false);
    return;
  }
  std::vector<std::string> files = CurrentFiles(c);
  // Nothing chosen or typed yet, so the press is ignored.
  if (files.empty()) return;
  // The first missing file stops the whole choice, even when the others of a multiple selection
  // exist.
  if (c.Request.FileMustExist)
    for (const auto& f : files)
      if (access(f.c_str(), F_OK) != 0) {
        TellMissing(c, f);
        return;
      }
  // Saving yields one file, so looking at files[0] is enough; it exists because the empty list was
  // turned away above. Finish is then left to OnReplaceAnswer.
  if (c.Request.Save && c.Request.OverwritePrompt && access(files[0].c_str(), F_OK) == 0) {
    AskReplace(c, files[0]);
    return;
  }
  Finish(c, true);
}

// Tells the program only that something changed; what is chosen now is read through State.
void OnSelection(GtkFileChooser*, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && c.Events.SelectionChanged) c.Events.SelectionChanged();
}

void OnFolder(GtkFileChooser*, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && c.Events.FolderChanged) c.Events.FolderChanged();
}

void OnFilter(GObject*, GParamSpec*, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  const int index = CurrentFilter(c);
  // The property can be notified without a new index, for example when the same filter is set
  // again. Comparing with the stored index keeps such repeats from the program.
  if (!c.Open || index == c.FilterIndex) return;
  c.FilterIndex = index;
  if (c.Events.TypeChanged) c.Events.TypeChanged();
}

// Builds the rectangle from GTK's position and size: a window of 640 x 480 at (100, 50) gives
// {100, 50, 740, 530}. Only a difference from the stored one is reported, so a place that Move
// stored beforehand stays silent when GTK arrives at it.
gboolean OnChooserConfigure(GtkWidget* W, GdkEventConfigure*, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(W), &x, &y);
  gtk_window_get_size(GTK_WINDOW(W), &w, &h);
  const RECT r{x, y, x + w, y + h};
  if (r.left != c.Rect.left || r.top != c.Rect.top || r.right != c.Rect.right || r.bottom != c.Rect.bottom) {
    c.Rect = r;
    if (c.Open && c.Events.Moved) c.Events.Moved(r);
  }
  // FALSE lets GTK go on with its own handling of the event.
  return FALSE;
}

// Paints the preview of path on a white ground and decides whether the panel is seen. The
// program's callback does the drawing and returns false when it has nothing to show; the panel is
// then hidden, unless there is a list of preview choices.
void PaintPreviewOf(TGtkChooser& c, const std::string& path) {
  GtkFileChooser* Fc = GTK_FILE_CHOOSER(c.Dialog);
  c.PreviewedFile = path;
  bool shown = false;
  if (!path.empty() && c.PreviewPixels && c.Events.PaintPreview) {
    cairo_t* cr = cairo_create(c.PreviewPixels);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The callback may write to the pixels directly. Cairo needs a flush before such writing and
    // mark_dirty after it, or it may go on using what it had before.
    cairo_surface_flush(c.PreviewPixels);
    shown = c.Events.PaintPreview(path, c.PreviewPixels);
    cairo_surface_mark_dirty(c.PreviewPixels);
  }
  // With a list of ways to preview the panel stays, so that another way can
  // be picked while nothing is shown.
  if (!shown && c.PreviewChoices && c.PreviewPixels) {
    // Wipes what an earlier file or a failed callback left, since the panel remains in view.
    cairo_t* cr = cairo_create(c.PreviewPixels);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  gtk_file_chooser_set_preview_widget_active(Fc, shown || c.PreviewChoices ? TRUE : FALSE);
  gtk_widget_queue_draw(c.Preview);
}

void OnUpdatePreview(GtkFileChooser* Fc, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  // With no file to preview, GTK gives null, which TakeString makes an empty path; PaintPreviewOf
  // then shows nothing.
  PaintPreviewOf(c, TakeString(gtk_file_chooser_get_preview_filename(Fc)));
}

void OnPreviewChoice(GtkComboBox* Box, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && c.Events.PreviewChoiceChanged) c.Events.PreviewChoiceChanged(gtk_combo_box_get_active(Box));
}

void OnPreviewButton(GtkButton*, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && c.Events.PreviewButtonPressed) c.Events.PreviewButtonPressed();
}

// Hears both the bar and the wheel. Changes that SetPreviewScroll makes are left out, or the
// program would be told of its own scrolling.
void OnPreviewScroll(GtkAdjustment* Adjustment, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && !c.SettingScroll && c.Events.PreviewScrolled)
    c.Events.PreviewScrolled(static_cast<int>(gtk_adjustment_get_value(Adjustment)));
}

// The wheel over the preview moves its scroll bar.
gboolean OnPreviewWheel(GtkWidget*, GdkEventScroll* Event, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (!c.PreviewScroll) return FALSE;
  // One notch moves three steps. For a page of 400, SetPreviewScroll sets a step of 20, so a notch
  // moves 60, and a smooth movement of 0.5 moves 30.
  double step = gtk_adjustment_get_step_increment(c.PreviewScroll) * 3;
  double delta = 0;
  if (Event->direction == GDK_SCROLL_UP) delta = -step;
  else if (Event->direction == GDK_SCROLL_DOWN) delta = step;
  else if (Event->direction == GDK_SCROLL_SMOOTH) delta = Event->delta_y * step;
  // The adjustment keeps the value within its range and emits "value-changed", so the report to
  // the program goes through OnPreviewScroll.
  if (delta != 0) gtk_adjustment_set_value(c.PreviewScroll, gtk_adjustment_get_value(c.PreviewScroll) + delta);
  return TRUE;
}

gboolean OnPreviewDraw(GtkWidget*, cairo_t* Cr, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.PreviewPixels) {
    cairo_set_source_surface(Cr, c.PreviewPixels, 0, 0);
    cairo_paint(Cr);
  }
  return TRUE;
}

void OnCombo(GtkComboBox* Box, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && c.Events.ComboChanged) c.Events.ComboChanged(gtk_combo_box_get_active(Box));
}

void OnCheck(GtkToggleButton* Button, gpointer Data) {
  auto& c = *static_cast<TGtkChooser*>(Data);
  if (c.Open && c.Events.CheckChanged) c.Events.CheckChanged(gtk_toggle_button_get_active(Button) != FALSE);
}

}  // namespace

TGtkFileChoosers::TGtkFileChoosers() = default;

// Close removes the entry from the map, so begin() is a new chooser each time round and the loop
// comes to an end.
TGtkFileChoosers::~TGtkFileChoosers() {
  while (!Choosers.empty()) Close(Choosers.begin()->first);
}

// Null for an id never given out or already closed; the public methods use this to ignore such
// ids.
TGtkChooser* TGtkFileChoosers::Get(TFileChooserId Id) {
  auto it = Choosers.find(Id);
  return it == Choosers.end() ? nullptr : it->second.get();
}

TFileChooserId TGtkFileChoosers::Open(GtkWindow* Parent, const TFileChooserRequest& Request,
                                      TFileChooserEvents Events) {
  // Made on the heap, so that moving the pointer into the map later leaves the address given to
  // the signal handlers unchanged.
  auto owned = std::make_unique<TGtkChooser>();
  TGtkChooser& c = *owned;
  // Ids count up from 1 and are not used again, so an old id cannot reach a newer chooser.
  c.Id = NextId++;
  c.Request = Request;
  c.Events = std::move(Events);
  c.Dialog = gtk_file_chooser_dialog_new(
      WideToUtf8(Request.Title).c_str(), Parent,
      Request.Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
      Request.Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(c.Dialog);
  // Modal keeps input from the program's other windows, yet Open returns at once and the loop runs
  // on.
  gtk_window_set_modal(GTK_WINDOW(c.Dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(c.Dialog), GTK_RESPONSE_ACCEPT);
  // The rest of the code works with file paths, which GTK can give for local files.
  gtk_file_chooser_set_local_only(fc, TRUE);
  gtk_file_chooser_set_select_multiple(fc, Request.MultiSelect ? TRUE : FALSE);
  // The replace question comes after the default extension is added.
  gtk_file_chooser_set_do_overwrite_confirmation(fc, FALSE);

  for (const auto& f : Request.Filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, WideToUtf8(f.Name).c_str());
    // Each filter gets its own copy of the patterns, because it outlives the Request that was
    // passed in.
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, FilterMatches,
                               new std::vector<std::string>(f.Patterns), FreePatterns);
    gtk_file_chooser_add_filter(fc, filter);
    c.Filters.push_back(filter);
  }
  // Holds the index within the list: with three filters 7 becomes 2 and -1 becomes 0. With no
  // filters the upper bound is max(0, -1), so the result is 0 and the line below does nothing.
  c.FilterIndex = std::clamp(Request.FilterIndex, 0, std::max<int>(0, static_cast<int>(c.Filters.size()) - 1));
  if (!c.Filters.empty()) gtk_file_chooser_set_filter(fc, c.Filters[static_cast<std::size_t>(c.FilterIndex)]);

  if (!Request.Folder.empty()) gtk_file_chooser_set_current_folder(fc, Request.Folder.c_str());
  if (!Request.FileName.empty()) {
    const std::size_t slash = Request.FileName.rfind('/');
    const std::string name = slash == std::string::npos ? Request.FileName : Request.FileName.substr(slash + 1);
    // A folder in the file name wins over Request.Folder, as it is set later. For "/a.txt" the
    // slash is at 0 and the part before it would be empty, hence the "/" on its own.
    if (slash != std::string::npos)
      gtk_file_chooser_set_current_folder(fc, slash == 0 ? "/" : Request.FileName.substr(0, slash).c_str());
    // A name can be typed in only when saving. For opening, the file is highlighted if it exists
    // and came with a folder.
    if (Request.Save) gtk_file_chooser_set_current_name(fc, name.c_str());
    else if (slash != std::string::npos && access(Request.FileName.c_str(), F_OK) == 0)
      gtk_file_chooser_select_filename(fc, Request.FileName.c_str());
  }

  if (Request.Preview && Request.PreviewWidth > 0 && Request.PreviewHeight > 0) {
    c.PreviewPixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Request.PreviewWidth, Request.PreviewHeight);
    c.Preview = gtk_drawing_area_new();
    gtk_widget_set_size_request(c.Preview, Request.PreviewWidth, Request.PreviewHeight);
    g_signal_connect(c.Preview, "draw", G_CALLBACK(OnPreviewDraw), &c);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    if (!Request.PreviewChoices.empty()) {
      c.PreviewChoices = gtk_combo_box_text_new();
      for (const auto& item : Request.PreviewChoices)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c.PreviewChoices), WideToUtf8(item).c_str());
      // Set before the signal is connected, so that the starting choice is not reported as the
      // user's. The combo box and the check box below keep to the same order.
      gtk_combo_box_set_active(GTK_COMBO_BOX(c.PreviewChoices), Request.PreviewChoice);
      g_signal_connect(c.PreviewChoices, "changed", G_CALLBACK(OnPreviewChoice), &c);
      gtk_box_pack_start(GTK_BOX(column), c.PreviewChoices, FALSE, FALSE, 0);
    }
    if (Request.PreviewScrollBar) {
      GtkWidget* beside = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      // An empty range, so there is nothing to scroll until SetPreviewScroll gives the real one.
      // The scroll bar made below takes over the adjustment.
      c.PreviewScroll = gtk_adjustment_new(0, 0, 0, 1, 1, 0);
      g_signal_connect(c.PreviewScroll, "value-changed", G_CALLBACK(OnPreviewScroll), &c);
      // A drawing area gets no wheel events unless it asks for them.
      gtk_widget_add_events(c.Preview, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
      g_signal_connect(c.Preview, "scroll-event", G_CALLBACK(OnPreviewWheel), &c);
      gtk_box_pack_start(GTK_BOX(beside), c.Preview, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(beside), gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, c.PreviewScroll), FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(column), beside, FALSE, FALSE, 0);
    } else {
      gtk_box_pack_start(GTK_BOX(column), c.Preview, FALSE, FALSE, 0);
    }
    if (!Request.PreviewButtonLabel.empty()) {
      GtkWidget* button = gtk_button_new_with_mnemonic(Mnemonic(Request.PreviewButtonLabel).c_str());
      g_signal_connect(button, "clicked", G_CALLBACK(OnPreviewButton), &c);
      gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 0);
    }
    // New widgets start hidden, and showing the dialog does not show what was put in here.
    gtk_widget_show_all(column);
    gtk_file_chooser_set_preview_widget(fc, column);
    gtk_file_chooser_set_use_preview_label(fc, FALSE);
    g_signal_connect(fc, "update-preview", G_CALLBACK(OnUpdatePreview), &c);
  }
  if (!Request.ComboItems.empty() || !Request.CheckLabel.empty()) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (!Request.ComboItems.empty()) {
      if (!Request.ComboLabel.empty())
        gtk_box_pack_start(GTK_BOX(row), gtk_label_new_with_mnemonic(Mnemonic(Request.ComboLabel).c_str()), FALSE,
                           FALSE, 0);
      c.Combo = gtk_combo_box_text_new();
      for (const auto& item : Request.ComboItems)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c.Combo), WideToUtf8(item).c_str());
      gtk_combo_box_set_active(GTK_COMBO_BOX(c.Combo), Request.ComboIndex);
      g_signal_connect(c.Combo, "changed", G_CALLBACK(OnCombo), &c);
      gtk_box_pack_start(GTK_BOX(row), c.Combo, FALSE, FALSE, 0);
    }
    if (!Request.CheckLabel.empty()) {
      c.Check = gtk_check_button_new_with_mnemonic(Mnemonic(Request.CheckLabel).c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.Check), Request.Checked ? TRUE : FALSE);
      g_signal_connect(c.Check, "toggled", G_CALLBACK(OnCheck), &c);
      gtk_box_pack_start(GTK_BOX(row), c.Check, FALSE, FALSE, 0);
    }
    gtk_widget_show_all(row);
    gtk_file_chooser_set_extra_widget(fc, row);
  }

  // An empty rectangle leaves size and place to GTK. A given one is also stored, so that the first
  // configure event at that very place is not taken for a move.
  if (Request.Rect.right > Request.Rect.left && Request.Rect.bottom > Request.Rect.top) {
    gtk_window_set_default_size(GTK_WINDOW(c.Dialog), Request.Rect.right - Request.Rect.left,
                                Request.Rect.bottom - Request.Rect.top);
    gtk_window_move(GTK_WINDOW(c.Dialog), Request.Rect.left, Request.Rect.top);
    c.Rect = Request.Rect;
  }
  // Connected after folder, name and filter are set, so that the set-up itself raises no events.
  g_signal_connect(c.Dialog, "response", G_CALLBACK(OnResponse), &c);
  g_signal_connect(fc, "selection-changed", G_CALLBACK(OnSelection), &c);
  g_signal_connect(fc, "current-folder-changed", G_CALLBACK(OnFolder), &c);
  g_signal_connect(fc, "notify::filter", G_CALLBACK(OnFilter), &c);
  g_signal_connect(c.Dialog, "configure-event", G_CALLBACK(OnChooserConfigure), &c);
  // Closing by the window manager or by Escape is a cancel: the dialog answers
  // it through "response" and stays until Close (a dialog's own answer to a
  // delete event would destroy it under the chooser that still holds it).
  g_signal_connect(c.Dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

  gtk_widget_show(c.Dialog);
  // Copied out because the Shown callback may close the chooser, after which c is gone.
  const TFileChooserId id = c.Id;
  Choosers.emplace(id, std::move(owned));
  // The entry is in the map before Shown runs, so the callback can already use the id.
  if (TGtkChooser* made = Get(id); made && made->Events.Shown) made->Events.Shown();
  return id;
}

// While the dialog is open the answer is read afresh from the widgets; afterwards it is the one
// Finish froze. An unknown id gives an empty state.
TFileChooserState TGtkFileChoosers::State(TFileChooserId Id) {
  TGtkChooser* c = Get(Id);
  if (!c) return {};
  return c->Open ? Snapshot(*c) : c->Result;
}

void TGtkFileChoosers::Move(TFileChooserId Id, const RECT& Rect) {
  TGtkChooser* c = Get(Id);
  if (!c || Rect.right <= Rect.left || Rect.bottom <= Rect.top) return;
  c->Rect = Rect;  // asked for: not reported back as the user's move
  gtk_window_move(GTK_WINDOW(c->Dialog), Rect.left, Rect.top);
  gtk_window_resize(GTK_WINDOW(c->Dialog), Rect.right - Rect.left, Rect.bottom - Rect.top);
}

void TGtkFileChoosers::SetFolder(TFileChooserId Id, const std::string& Folder) {
  if (TGtkChooser* c = Get(Id); c && c->Open) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(c->Dialog), Folder.c_str());
}

// When saving, Name goes into the entry field. When opening it is highlighted, for which GTK wants
// a full path.
void TGtkFileChoosers::SetName(TFileChooserId Id, const std::string& Name) {
  TGtkChooser* c = Get(Id);
  if (!c || !c->Open) return;
  GtkFileChooser* fc = GTK_FILE_CHOOSER(c->Dialog);
  if (c->Request.Save) {
    gtk_file_chooser_set_current_name(fc, Name.c_str());
    return;
  }
  std::string path = Name;
  if (path.empty() || path.front() != '/') {
    std::string folder = TakeString(gtk_file_chooser_get_current_folder(fc));
    // "a.txt" in "/home/u" becomes "/home/u/a.txt", and in "/" it becomes "/a.txt" without a
    // double slash.
    path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + Name;
  }
  // In a dialog with multiple selection the earlier files would otherwise stay selected beside the
  // new one.
  gtk_file_chooser_unselect_all(fc);
  gtk_file_chooser_select_filename(fc, path.c_str());
}

void TGtkFileChoosers::SetCombo(TFileChooserId Id, const std::vector<std::u16string>& Items, int Index) {
  TGtkChooser* c = Get(Id);
  if (!c || !c->Open || !c->Combo) return;
  GtkComboBoxText* box = GTK_COMBO_BOX_TEXT(c->Combo);
  // Filling the list is not the user's choice: the change signal is held.
  g_signal_handlers_block_by_func(c->Combo, reinterpret_cast<gpointer>(OnCombo), c);
  gtk_combo_box_text_remove_all(box);
  for (const auto& item : Items) gtk_combo_box_text_append_text(box, WideToUtf8(item).c_str());
  // An index past the end selects nothing: with three items, 3 becomes -1.
  gtk_combo_box_set_active(GTK_COMBO_BOX(c->Combo), Index < static_cast<int>(Items.size()) ? Index : -1);
  // Must name the same function and data as the blocking call, or the user's later choices would
  // stay unheard.
  g_signal_handlers_unblock_by_func(c->Combo, reinterpret_cast<gpointer>(OnCombo), c);
}

// Calls PaintPreview again for the file already shown, for when its look has changed but the
// selection has not.
void TGtkFileChoosers::RefreshPreview(TFileChooserId Id) {
  TGtkChooser* c = Get(Id);
  if (c && c->Open && c->Preview) PaintPreviewOf(*c, c->PreviewedFile);
}

// Max is the length of the whole content and Page the part in view, so Position can run up to Max
// - Page.
void TGtkFileChoosers::SetPreviewScroll(TFileChooserId Id, int Max, int Page, int Position) {
  TGtkChooser* c = Get(Id);
  if (!c || !c->Open || !c->PreviewScroll) return;
  // The adjustment emits "value-changed" inside the configure call, so the flag needs to stand
  // only around it.
  c->SettingScroll = true;
  const int page = std::max(1, Page);
  // The upper end is at least one page, so short content cannot be scrolled. Page 200 and Max 1000
  // give a step of 10, a page step of 180 and a last position of 800; the lower bound of 1 keeps
  // tiny pages scrollable.
  gtk_adjustment_configure(c->PreviewScroll, Position, 0, std::max(Max, page), std::max(1, page / 20),
                           std::max(1, page * 9 / 10), page);
  c->SettingScroll = false;
}

void TGtkFileChoosers::Hold(TFileChooserId Id, bool Held) {
  // A modal window shown holds GTK's grab; giving up modality releases it.
  if (TGtkChooser* c = Get(Id); c && c->Open) gtk_window_set_modal(GTK_WINDOW(c->Dialog), Held ? FALSE : TRUE);
}

// Ends a chooser in any state, without calling Finished. The order matters: events off, the
// question box, the signals, the dialog, its pixels, and last the struct that all handlers point
// to.
void TGtkFileChoosers::Close(TFileChooserId Id) {
  auto it = Choosers.find(Id);
  if (it == Choosers.end()) return;
  TGtkChooser& c = *it->second;
  // Handlers of the inner widgets are still connected while the dialog is destroyed; this keeps
  // them from calling the program.
  c.Open = false;
  if (c.Question) gtk_widget_destroy(c.Question);
  g_signal_handlers_disconnect_by_data(c.Dialog, &c);
  g_signal_handlers_disconnect_by_data(GTK_FILE_CHOOSER(c.Dialog), &c);
  gtk_widget_destroy(c.Dialog);
  // Only after the dialog is gone, because OnPreviewDraw reads these pixels.
  if (c.PreviewPixels) cairo_surface_destroy(c.PreviewPixels);
  Choosers.erase(it);
}
