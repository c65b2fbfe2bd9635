// Comportamiento común de las películas del menú de Verolax.
// Fuera del programa (en un navegador) las órdenes solo se escriben en la consola.
if (!window.fscommand) window.fscommand = function (orden, valor) { console.log(orden, valor); };

var Verolax = {
  // Envía una orden al programa.
  orden: function (orden, valor) { fscommand(orden, valor === undefined ? "" : valor); },

  aviso: function (texto) {
    var caja = document.getElementById("aviso");
    if (!caja) return;
    caja.textContent = texto;
    caja.classList.add("visible");
    clearTimeout(Verolax._aviso);
    Verolax._aviso = setTimeout(function () { caja.classList.remove("visible"); }, 2600);
  },

  // El rincón del operador: tres pulsaciones seguidas sobre el logotipo.
  rinconOperador: function (elemento) {
    var pulsaciones = 0, reloj = null;
    elemento.addEventListener("click", function () {
      pulsaciones += 1;
      clearTimeout(reloj);
      reloj = setTimeout(function () { pulsaciones = 0; }, 600);
      if (pulsaciones === 3) {
        pulsaciones = 0;
        fscommand("ONCONTROLES", "");
      }
    });
  },

  // Una sección: lista sus referencias con casillas y atiende sus botones.
  seccion: function (referencias) {
    var lista = document.getElementById("referencias");
    referencias.forEach(function (texto, indice) {
      var numero = indice + 1;
      var fila = document.createElement("label");
      fila.className = "referencia";
      fila.innerHTML = '<input type="checkbox" value="' + numero + '"><span class="num">' + numero +
        '</span><span class="texto">' + texto + "</span>";
      lista.appendChild(fila);
    });
    var contador = document.getElementById("marcadas");
    function marcadas() {
      return Array.prototype.map.call(lista.querySelectorAll("input:checked"),
        function (casilla) { return casilla.value; });
    }
    function actualizar() {
      var n = marcadas().length;
      contador.textContent = n === 0 ? "Ninguna marcada" : n === 1 ? "1 marcada" : n + " marcadas";
    }
    lista.addEventListener("change", actualizar);
    actualizar();

    // Sin ninguna marcada se envía "undefined", que el programa no añade.
    function pedir() {
      var numeros = marcadas();
      fscommand("ONPEDIRMASINFO", numeros.length ? numeros.join(",") : undefined);
      return numeros.length;
    }
    document.getElementById("pedir").addEventListener("click", function () {
      var n = pedir();
      Verolax.aviso(n === 0 ? "Marque primero las referencias que desea recibir."
        : n === 1 ? "Se ha añadido 1 referencia a su solicitud."
          : "Se han añadido " + n + " referencias a su solicitud.");
    });
    document.getElementById("enviar").addEventListener("click", function () {
      pedir();
      fscommand("ONENVIARREFERENCIAS", "");
    });
    document.getElementById("todas").addEventListener("click", function () {
      var casillas = lista.querySelectorAll("input");
      var marcar = marcadas().length < casillas.length;
      casillas.forEach(function (casilla) { casilla.checked = marcar; });
      actualizar();
    });
  }
};

document.addEventListener("DOMContentLoaded", function () {
  var logo = document.getElementById("logo");
  if (logo) Verolax.rinconOperador(logo);
  document.querySelectorAll("[data-orden]").forEach(function (boton) {
    boton.addEventListener("click", function () {
      Verolax.orden(boton.getAttribute("data-orden"), boton.getAttribute("data-valor") || "");
    });
  });
});
