#pragma once
// The spellchecker download test needs the local HTTPS server of the
// download tests (cpp-httplib); without it the build leaves it out.
#ifndef QUILLORA_TEST_HTTPS
#define QUILLORA_TEST_HTTPS 0
#endif
