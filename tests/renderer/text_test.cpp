// tests/renderer/text_test.cpp
