// Resource ids of the framework tests' own resources.
#pragma once

#define IDD_TEST_DIALOG 100
#define IDD_TEST_CLASS_DIALOG 101
#define IDD_TEST_PAGE_ONE 110
#define IDD_TEST_PAGE_TWO 111
#define IDC_TEST_BUTTON 1001
#define IDC_TEST_STATIC 1002
#define IDS_TEST_GREETING 200
#define IDS_TEST_ONLY_ENGLISH 201
#define IDS_TEST_LAST_OF_BLOCK 207
#define IDS_TEST_NEXT_BLOCK 208
