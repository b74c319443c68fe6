#!/usr/bin/env python3
"""The sending page of pravel-servidor in headless Chromium, as a body without the program uses it.

pagina.py URL ARQUIVO ASSINATURA RECIBO_PDF

Goes through the form with the keyboard (the tab order is the reading order), chooses the two
files, sends, waits on the protocol's page (it reloads itself, no JavaScript) until the file is
received, follows the receipt's link and saves the PDF. Prints "protocolo N recebido"; exits 1
on any failure.
"""
import sys
import urllib.request

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait


def main():
    url, arquivo, assinatura, recibo = sys.argv[1:5]
    opcoes = webdriver.ChromeOptions()
    opcoes.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--lang=pt-BR"):
        opcoes.add_argument(a)
    # The page must work without scripts.
    opcoes.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    navegador = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opcoes)
    try:
        navegador.get(url + "/")
        assert navegador.find_element(By.TAG_NAME, "html").get_attribute("lang") == "pt-BR"
        assert "Envio de arquivos" in navegador.title, navegador.title
        # Each field has its label; Tab goes arquivo, assinatura, substituir, Enviar.
        for campo in ("arquivo", "assinatura"):
            rotulo = navegador.find_element(By.CSS_SELECTOR, "label[for=%s]" % campo)
            assert rotulo.text.strip(), campo
        # Keys pressed on the page, as a person does (a file field takes typed text as a path).
        ordem = []
        for _ in range(4):
            ActionChains(navegador).send_keys(Keys.TAB).perform()
            ativo = navegador.switch_to.active_element
            ordem.append(ativo.get_attribute("name") or ativo.tag_name)
        assert ordem == ["arquivo", "assinatura", "substituir", "button"], ordem

        navegador.find_element(By.ID, "arquivo").send_keys(arquivo)
        navegador.find_element(By.ID, "assinatura").send_keys(assinatura)
        navegador.find_element(By.CSS_SELECTOR, "button[type=submit]").click()

        # The protocol's page, reloaded by the browser itself (meta refresh) until the file leaves
        # the queue; read whenever it is on the screen between two loads.
        def protocolo(d):
            try:
                t = d.find_element(By.TAG_NAME, "h1").text
                s = d.find_element(By.ID, "situacao").text
            except (NoSuchElementException, StaleElementReferenceException):
                return False
            return (t, s) if t.startswith("Protocolo ") and s != "na fila" else False

        titulo, situacao = WebDriverWait(navegador, 120, poll_frequency=0.3).until(protocolo)
        numero = titulo.split()[-1]
        assert situacao == "recebido", navegador.page_source[:2000]
        assert navegador.current_url.endswith("/envios/" + numero), navegador.current_url
        link = navegador.find_element(By.ID, "recibo").get_attribute("href")
        with urllib.request.urlopen(link, timeout=30) as resposta:
            assert resposta.headers.get("Content-Type") == "application/pdf"
            pdf = resposta.read()
        assert pdf.startswith(b"%PDF"), pdf[:20]
        with open(recibo, "wb") as f:
            f.write(pdf)
        print("protocolo %s recebido" % numero)
    finally:
        navegador.quit()


if __name__ == "__main__":
    try:
        main()
    except Exception:  # the test prints what went wrong
        import traceback
        traceback.print_exc(file=sys.stdout)
        sys.exit(1)
