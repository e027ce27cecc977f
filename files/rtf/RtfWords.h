#pragma once
// The RTF vocabulary shared by the reader and the writer: every control word
// the program knows has a fixed id (its position in RtfControlWords), plus the
// lexical routines that scan control words and hexadecimal data.
#include <cstdint>

constexpr std::int32_t RtfControlWordCount = 461;
// The words, lower-case letters only, in ascending byte order.
extern const char* const RtfControlWords[RtfControlWordCount];

// Word ids by name.
enum TRtfWordId : std::int32_t {
  rw_aenddoc, rw_aendnotes, rw_aftncn, rw_aftnnalc, rw_aftnnar, rw_aftnnauc, rw_aftnnchi, rw_aftnnrlc,
  rw_aftnnruc, rw_aftnrestart, rw_aftnrstcont, rw_aftnsep, rw_aftnsepc, rw_aftnstart, rw_alntblind, rw_alt,
  rw_annotation, rw_atnauthor, rw_atnicn, rw_atnid, rw_atnref, rw_atntime, rw_atrfend, rw_atrfstart,
  rw_author, rw_autosavedorigfmt, rw_autosavedorigname, rw_b, rw_bkmkend, rw_bkmkstart, rw_blue, rw_brdrcf,
  rw_brdrdash, rw_brdrdashd, rw_brdrdashdd, rw_brdrdashdotstr, rw_brdrdashsm, rw_brdrdb, rw_brdrdot,
  rw_brdremboss, rw_brdrengrave, rw_brdrhair, rw_brdrinset, rw_brdrnone, rw_brdroutset, rw_brdrs, rw_brdrth,
  rw_brdrthtnlg, rw_brdrthtnmg, rw_brdrthtnsg, rw_brdrtnthlg, rw_brdrtnthmg, rw_brdrtnthsg, rw_brdrtnthtnlg,
  rw_brdrtnthtnmg, rw_brdrtnthtnsg, rw_brdrtriple, rw_brdrw, rw_brdrwavy, rw_brdrwavydb, rw_bullet,
  rw_buptim, rw_bxe, rw_caps, rw_cell, rw_cellx, rw_cf, rw_charscalex, rw_chcbpat, rw_chcfpat, rw_chftn,
  rw_chftnsep, rw_chftnsepc, rw_chpgn, rw_chshdng, rw_clbrdrb, rw_clbrdrl, rw_clbrdrr, rw_clbrdrt, rw_clcbpat,
  rw_clcfpat, rw_clippybank, rw_clpadb, rw_clpadfb, rw_clpadfl, rw_clpadfr, rw_clpadft, rw_clpadl, rw_clpadr,
  rw_clpadt, rw_clrltvwdth, rw_clshdng, rw_clvertalb, rw_clvertalc, rw_clvertalt, rw_clvmgf, rw_clvmrg,
  rw_colno, rw_colortbl, rw_cols, rw_colsr, rw_colsx, rw_column, rw_colw, rw_comment, rw_company,
  rw_contextualspace, rw_cpg, rw_creatim, rw_cs, rw_ctrl, rw_datafield, rw_deflang, rw_deflangcoding,
  rw_deftab, rw_deleted, rw_dn, rw_do, rw_doccomm, rw_dptxbxtext, rw_ds, rw_dskcharnr, rw_dskparnr, rw_dy,
  rw_embo, rw_emdash, rw_emfblip, rw_endash, rw_endnhere, rw_expnd, rw_expndtw, rw_f, rw_facingp, rw_falt,
  rw_fcharset, rw_fdecor, rw_fet, rw_fi, rw_field, rw_file, rw_filetbl, rw_fldinst, rw_fldrslt, rw_fmodern,
  rw_fn, rw_fnetwork, rw_fnil, rw_fontemb, rw_fontfile, rw_fonttbl, rw_footer, rw_footerf, rw_footerl,
  rw_footerr, rw_footery, rw_footnote, rw_fprq, rw_froman, rw_fs, rw_fscript, rw_fswiss, rw_ftnalt, rw_ftnbj,
  rw_ftncn, rw_ftnnalc, rw_ftnnar, rw_ftnnauc, rw_ftnnchi, rw_ftnnrlc, rw_ftnnruc, rw_ftnrestart,
  rw_ftnrstcont, rw_ftnrstpg, rw_ftnsep, rw_ftnsepc, rw_ftnstart, rw_ftntj, rw_generator, rw_green,
  rw_header, rw_headerf, rw_headerl, rw_headerr, rw_headery, rw_highlight, rw_hr, rw_htmautsp, rw_hyphauto,
  rw_hyphcaps, rw_hyphconsec, rw_hyphhotz, rw_hyphpar, rw_i, rw_ilvl, rw_impr, rw_info, rw_intbl, rw_ixe,
  rw_jclisttab, rw_jpegblip, rw_jpegdata, rw_keep, rw_keepn, rw_keepnoff, rw_keepoff, rw_kerning, rw_keycode,
  rw_keywords, rw_landscape, rw_lang, rw_ldblquote, rw_levelfollow, rw_leveljc, rw_levellegal, rw_levelnfc,
  rw_levelnorestart, rw_levelnumbers, rw_levelpicture, rw_levelstartat, rw_leveltext, rw_lfolevel, rw_li,
  rw_line, rw_linebetcol, rw_list, rw_listhybrid, rw_listid, rw_listlevel, rw_listoverride,
  rw_listoverridecount, rw_listoverridestartat, rw_listoverridetable, rw_listpicture, rw_listsimple,
  rw_listtable, rw_listtext, rw_lndscpsxn, rw_lquote, rw_ls, rw_mac, rw_margb, rw_margbsxn, rw_margl,
  rw_marglsxn, rw_margmirror, rw_margr, rw_margrsxn, rw_margt, rw_margtsxn, rw_min, rw_mo, rw_nextfile,
  rw_nofpages, rw_nonshppict, rw_nosupersub, rw_nowidctlpar, rw_objalias, rw_objautlink, rw_objclass,
  rw_objdata, rw_object, rw_objemb, rw_objh, rw_objhtml, rw_objlink, rw_objname, rw_objocx, rw_objsect,
  rw_objtime, rw_objw, rw_operator, rw_outl, rw_outlinelevel, rw_page, rw_pagebb, rw_pagebboff, rw_paperh,
  rw_paperw, rw_par, rw_pard, rw_pghsxn, rw_pgncont, rw_pgndec, rw_pgnlcltr, rw_pgnlcrm, rw_pgnrestart,
  rw_pgnstarts, rw_pgnucltr, rw_pgnucrm, rw_pgwsxn, rw_pich, rw_pichgoal, rw_picprop, rw_picscalex,
  rw_picscaley, rw_pict, rw_picw, rw_picwgoal, rw_plain, rw_pn, rw_pnf, rw_pngblip, rw_pnhang, rw_pnindent,
  rw_pnlvl, rw_pnlvlblt, rw_pnprev, rw_pnseclvl, rw_pnstart, rw_pntext, rw_pntxta, rw_pntxtb, rw_printim,
  rw_qc, rw_qj, rw_ql, rw_qr, rw_rdblquote, rw_red, rw_result, rw_revtbl, rw_revtim, rw_ri, rw_row,
  rw_rquote, rw_rxe, rw_s, rw_sa, rw_saauto, rw_saftnnalc, rw_saftnnar, rw_saftnnauc, rw_saftnnchi,
  rw_saftnnrlc, rw_saftnnruc, rw_saftnrestart, rw_saftnrstcont, rw_saftnstart, rw_sb, rw_sbasedon, rw_sbauto,
  rw_sbkcol, rw_sbkeven, rw_sbknone, rw_sbkodd, rw_sbkpage, rw_scaps, rw_sec, rw_sect, rw_sectd,
  rw_sectfullsaved, rw_sftnbj, rw_sftnnalc, rw_sftnnar, rw_sftnnauc, rw_sftnnchi, rw_sftnnrlc, rw_sftnnruc,
  rw_sftnrestart, rw_sftnrstcont, rw_sftnrstpg, rw_sftnstart, rw_sftntj, rw_shad, rw_shift, rw_shpinst,
  rw_shppict, rw_sl, rw_slmult, rw_sn, rw_snext, rw_sp, rw_stloverrides, rw_strike, rw_striked,
  rw_stylesheet, rw_sub, rw_subject, rw_super, rw_sv, rw_tab, rw_tb, rw_tblseltype, rw_tc, rw_template,
  rw_title, rw_titlepg, rw_tldot, rw_tlhyph, rw_tlul, rw_tqc, rw_tqdec, rw_tqr, rw_trbrdrb, rw_trbrdrh,
  rw_trbrdrl, rw_trbrdrr, rw_trbrdrt, rw_trbrdrv, rw_trcbpat, rw_trcfpat, rw_trftswidth, rw_trgaph, rw_trhdr,
  rw_trkeep, rw_trleft, rw_trowd, rw_trpaddb, rw_trpaddfb, rw_trpaddfl, rw_trpaddfr, rw_trpaddft, rw_trpaddl,
  rw_trpaddr, rw_trpaddt, rw_trqc, rw_trql, rw_trqr, rw_trrh, rw_trshdng, rw_trwwidth, rw_tx, rw_txe, rw_u,
  rw_uc, rw_ud, rw_ul, rw_ulc, rw_uld, rw_uldash, rw_uldashd, rw_uldashdd, rw_uldb, rw_ulhwave, rw_ulldash,
  rw_ulnone, rw_ulth, rw_ulthd, rw_ulthdash, rw_ulthdashd, rw_ulthdashdd, rw_ulthldash, rw_ululdbwave,
  rw_ulw, rw_ulwave, rw_up, rw_upr, rw_useltbaln, rw_version, rw_viewscale, rw_viewzk, rw_widctlpar,
  rw_widowctrl, rw_wmetafile, rw_wrttarg, rw_wrttargrelto, rw_wrttargtype, rw_xe, rw_yr, rw_yxe,
  rw_zoomtofitpage,
};
static_assert(rw_zoomtofitpage == RtfControlWordCount - 1);

// Character classes of text bytes for escaping on output: 0 control bytes
// 0-31, 1 plain 32-127, 2 backslash and braces, 3 high bytes 128-255.
extern const std::uint8_t RtfCharClass[256];

// One scanned control word.
struct TRtfWordToken {
  const char* Text = nullptr;  // first letter of the word in the input
  std::int32_t End = 0;        // bytes from Text up to and including the delimiter
  std::int32_t WordLen = 0;    // number of letters
};

// Pre-scanned tokens: the reader uses RtfParToken for a backslash before a line break.
extern const TRtfWordToken RtfParToken;
extern const TRtfWordToken RtfRowToken;
extern const TRtfWordToken RtfCellToken;

// The word id of a scanned word, -1 when unknown. Letter case does not matter;
// the parameter never takes part.
std::int32_t LookupRtfControlWord(const TRtfWordToken& Token);
// True when the three bytes at P (before End) are "{", "\" and "*".
bool IsStarGroup(const char* P, const char* End);
// The lower-case form of the letter after a backslash at P, else 0.
char IsControlWordStart(const char* P, const char* End);
// Scans the word whose first letter is at P, up to End. The input is not changed.
void ScanControlWord(const char* P, const char* End, TRtfWordToken& Token);
// The parameter as a signed 32-bit value, 0 when there is none. A value that
// does not fit in 32 bits throws EFormatError.
std::int32_t ControlWordParam(const TRtfWordToken& Token);
std::int32_t ControlWordParamLength(const TRtfWordToken& Token);
// 1 when the word has no parameter, else the parameter (toggle words such as b).
std::int32_t ControlWordToggle(const TRtfWordToken& Token);

// Decodes pairs of hex digits at Cursor (before End) into Buffer, at most
// Count bytes; stops at a pair whose first character is not a hex digit or at
// an incomplete pair, leaving Cursor there. Returns the bytes decoded.
std::int32_t HexToBytes(const char*& Cursor, const char* End, std::uint8_t* Buffer, std::int32_t Count);
// Decodes a run of \'hh escapes from P (Count input bytes, a multiple of 4)
// into Out; returns the part of Count not used up. Written bytes: (Count - result) / 4.
std::int32_t DecodeHexEscapes(const char* P, std::int32_t Count, std::uint8_t* Out);
// Two lower-case hex digits per byte / \'hh per byte.
void BytesToHex(const std::uint8_t* Data, char* Out, std::int32_t Count);
void BytesToHexEscapes(const std::uint8_t* Data, char* Out, std::int32_t Count);
// Length of the leading run of class-1 bytes / of class-3 bytes.
std::int32_t PlainRunLength(const std::uint8_t* Data, std::int32_t Count);
std::int32_t HighRunLength(const std::uint8_t* Data, std::int32_t Count);

// Destination words (a group that begins with one of them, optionally after
// \*, is a destination) and the formatting words that apply inside a list
// level definition.
bool IsRtfDestinationWord(std::int32_t WordId);
bool IsRtfListLevelWord(std::int32_t WordId);

// Shape properties a shape-property group may carry, with the property number
// under which a picture keeps them; -1 for an unknown name (case ignored).
std::int32_t LookupRtfShapeProp(const char* Name, std::int32_t Len);
